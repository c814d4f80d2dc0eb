// Counted byte strings of at most 32,767 bytes and the operations the program
// builds its lines with. Out-of-range arguments stop the program.
#pragma once
#include <string>

using BasicString = std::string;

constexpr int maxStringLength = 32767;

BasicString CharacterFromCode(int code);                         // code 0-255
BasicString RepeatCharacter(int count, int code);                // count >= 0, code 0-255
BasicString RepeatCharacter(int count, const BasicString& text); // its first character
BasicString Blanks(int count);                                   // count >= 0
int Length(const BasicString& text);
BasicString LeftPart(const BasicString& text, int count); // all of it if shorter
BasicString Concatenate(const BasicString& a, const BasicString& b);
int Compare(const BasicString& a, const BasicString& b); // <0, 0, >0 by byte values

// Overwrites target from `start` (1 to its length) with the least of `count`,
// the rest of the target and the replacement's length; the length stays.
// A negative count means "no count given".
void ReplaceInPlace(BasicString& target, int start, const BasicString& replacement, int count = -1);
