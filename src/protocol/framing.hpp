#pragma once
// The link's framing in one include: reports, splitting, checking and reassembly.

#include "protocol/reassembly.hpp"
#include "protocol/report.hpp"
