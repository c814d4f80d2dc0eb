// What the DOS tools of the tests' own share: running a program as their
// child, and the interrupt vectors they hook.
#pragma once
#include <cstdint>

// Gives back all memory above the tool's own 64 KB segment, as a .COM that
// starts a child must (DOS gives a .COM all of it).
void KeepOnlyOurSegment();

// Runs PROGRAM with the command tail `arguments` (up to its CR or its end)
// and a copy of our environment; returns false where DOS could not start it.
// `returned` gets the child's return word (DOS function 4Dh: 0 for a normal
// end with code 0).
bool RunChild(const char* program, const char* arguments, uint16_t& returned);

// The segment the tool runs in.
uint16_t OurSegment();

// The next word of a command tail, ended in place; spaces before it skipped.
char* NextWord(char*& c);

// A number in `base` (10 or 16, upper or lower case) from `c` on, `c` left
// after its last digit.
uint16_t ReadNumber(const char*& c, int base);

// A file made anew (DOS function 3Ch), written to (40h) and closed (3Eh);
// CreateFile returns 0 where DOS could not make it.
uint16_t CreateFile(const char* name);
void WriteFile(uint16_t handle, const void* data, uint16_t size);
void CloseFile(uint16_t handle);

// An interrupt vector as segment << 16 | offset (DOS functions 35h and 25h).
uint32_t GetVector(uint8_t number);
void SetVector(uint8_t number, uint32_t vector);
