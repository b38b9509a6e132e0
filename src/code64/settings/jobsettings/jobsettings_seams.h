// Process attach of the job settings: every seam of the settings core they
// fill, from one call.
#pragma once

void JobInstallSeams();
