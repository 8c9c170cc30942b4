#pragma once

// The channel fixture lives in the test support; this name stays for the tests that include it by it.
#include "support/ChannelFixture.h"
