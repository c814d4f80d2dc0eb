// The end of a DOS run gives the timer's channel 0 back to the BIOS as it was.
#pragma once

void ClockGiveBack();
