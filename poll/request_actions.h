#pragma once

#include "common/dongle_device.h"
#include "hid/dongle_listing.h"
#include "poll/panel_request.h"

namespace sonvik {

class IPanel;
class ITransport;

// Carries out every raised panel request, in request order. Each flag is taken (read and
// cleared in one step) before its action runs, so a click during the action waits for the next
// cycle instead of being lost; several clicks since the last cycle still make one request.
void CarryOutRequests(ITransport& transport, IPanel& panel, DongleDevice device);

// Told of each request on the worker just before it is carried out, so that its reports follow:
// what records a session as a scenario.
class IRequestListener {
  public:
    virtual ~IRequestListener() = default;
    virtual void OnRequestCarriedOut(PanelRequest nRequest) = 0;
};

// Installs the listener (nullptr: none); it must outlive the worker's use of it.
void SetRequestListener(IRequestListener* pListener);

// Told on the worker which dongle was found (its identity as --list shows it), once the
// synchronisation has been sent to it, and when it was given up: what a harness on the control
// socket hears as the dongle's events.
class IDongleListener {
  public:
    virtual ~IDongleListener() = default;
    virtual void OnDongleFound(const DongleListing& dongle) = 0;
    virtual void OnDongleGivenUp() = 0;
};

// Installs the listener (nullptr: none); it must outlive the worker's use of it.
void SetDongleListener(IDongleListener* pListener);
IDongleListener* GetDongleListener();

}  // namespace sonvik
