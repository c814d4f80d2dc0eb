// Standard input, output and error, as the program found them.
#pragma once

// A closed standard descriptor would be taken by the next file opened (the
// wake pipe, the sound device, the keyboard). Each closed one is opened on
// /dev/null: it reads as an ended input, and writes go nowhere.
void OpenClosedStandardDescriptors();
