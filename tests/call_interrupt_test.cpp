/*
 * Passes register records to CallInterrupt and checks what it writes back. The interrupt number
 * goes in as a variable because the call reports a refusal through it, by setting it to -1;
 * answers arrive in the output record. The same record may serve for both input and output.
 */
#include "host/call_interrupt.h"

#include "tests/test_support.h"

namespace {

bool SameRegisters(const Registers& a, const Registers& b) {
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.bp == b.bp &&
           a.si == b.si && a.di == b.di && a.flags == b.flags;
}

class CallInterruptTest : public ConsoleTest {};

TEST_F(CallInterruptTest, NumbersOutsideAByteAreRefused) {
    // 0x2100 has a zero low byte, so cutting the number down to a byte before checking its range
    // would let it pass as 0.
    for (int16_t refused : {int16_t{256}, int16_t{-5}, int16_t{0x2100}}) {
        int16_t number = refused;
        Registers input;
        input.ax = 0x3600;
        Registers output;
        // A recognisable value, so that a refused call that wrote to the output would show.
        output.bx = 1234;
        Registers before = output;
        CallInterrupt(number, input, output);
        EXPECT_EQ(number, -1) << refused;
        EXPECT_TRUE(SameRegisters(output, before)) << refused;
    }
    for (int16_t accepted : {int16_t{0}, int16_t{255}}) {
        int16_t number = accepted;
        Registers input, output;
        input.si = 77;
        CallInterrupt(number, input, output);
        EXPECT_EQ(number, accepted);
        EXPECT_EQ(output.si, 77);
    }
}

TEST_F(CallInterruptTest, FlagsGoInThroughTheMaskAndComeOutWhole) {
    int16_t number = 0x10; // no handler here: the registers come back as loaded
    Registers input, output;
    input.flags = static_cast<int16_t>(0xFFFF);
    CallInterrupt(number, input, output);
    EXPECT_EQ(static_cast<uint16_t>(output.flags), inputFlagsMask);

    Registers clean = input;
    clean.flags = static_cast<int16_t>(0xFFFF & inputFlagsMask);
    Registers cleanOutput;
    number = 0x10;
    CallInterrupt(number, clean, cleanOutput);
    // Flag bits outside inputFlagsMask make no difference: all ones and the mask alone give the
    // same output.
    EXPECT_TRUE(SameRegisters(output, cleanOutput));
}

TEST_F(CallInterruptTest, OneRecordServesAsInputAndOutput) {
    int16_t number = dosInterrupt;
    Registers both;
    both.ax = 0x3600;
    CallInterrupt(number, both, both);
    EXPECT_GT(both.ax, 0); // sectors per cluster of the current directory's drive
    EXPECT_GT(both.cx, 0); // bytes per sector
}

TEST_F(CallInterruptTest, OtherDosFunctionsAnswerInvalidFunction) {
    int16_t number = dosInterrupt;
    Registers input, output;
    input.ax = 0x4C00;
    CallInterrupt(number, input, output);
    EXPECT_EQ(output.ax, 1);
    // Bit 0 is the carry flag, by which DOS signals an error; ax then holds the error code.
    EXPECT_EQ(output.flags & 1, 1);
}

} // namespace
