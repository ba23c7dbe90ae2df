// Date-time values as the platform keeps them: days since 30 December 1899, the fraction
// being the time of day.
#pragma once

namespace tessaly {

using TDateTime = double;

// The current local time as a TDateTime.
TDateTime Now();

}  // namespace tessaly
