#pragma once

namespace sonvik {

struct PollState;

// The worker thread's procedure: cycles while state.m_bRunning is set, then returns 0.
int PollLoop(PollState& state);

// One cycle of the loop: search or read the name, take at most one event, refresh the panel's
// texts and carry out the raised requests.
void RunPollCycle(PollState& state);

}  // namespace sonvik
