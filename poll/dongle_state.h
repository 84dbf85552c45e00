#pragma once

// The link and audio states the poll loop keeps are the dongle's own report values.
#include "protocol/dongle_event.h"
