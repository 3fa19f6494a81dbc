#pragma once
// How the system backs the bytes of large rasters.

namespace rectiq::platform {

// Asks the system to back large rasters (engine::SetLargeRasterAdvice) with huge pages where it
// offers them on request (Linux's transparent huge pages); a photograph is then faulted in a few
// dozen pages instead of thousands. Call once at start, before any raster is made. Changes no
// pixel; where the system has no such pages it does nothing.
void UseHugePagesForRasters();

}  // namespace rectiq::platform
