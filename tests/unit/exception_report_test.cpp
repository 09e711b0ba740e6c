/*
 * Checks the one-line report text built from an address, a class name and an optional message.
 * Also checks that a thrown exception carries its class, message and a nonzero address.
 */
#include "app/exception_report.h"

#include <gtest/gtest.h>

#include "util/exception.h"

namespace tunox {
namespace {

TEST(ExceptionReportTest, FormsTheReportLine) {
    const std::string message = "Invalid option at position 1: \"x\"";
    // The address is written as 16 upper-case hex digits. A full stop is added unless the message
    // already ends with one, and with no message the class name ends the line.
    EXPECT_EQ(ExceptionReportText(0, "Exception", &message),
              "Exception at 0000000000000000: Exception:\nInvalid option at position 1: \"x\".");
    const std::string withDot = "Done.";
    EXPECT_EQ(ExceptionReportText(0xABCDEF, "EDatabaseError", &withDot),
              "Exception at 0000000000ABCDEF: EDatabaseError:\nDone.");
    EXPECT_EQ(ExceptionReportText(0x10, "EOutOfMemory", nullptr), "Exception at 0000000000000010: EOutOfMemory.");
}

TEST(ExceptionReportTest, CutsAt255Characters) {
    const std::string message(400, 'm');
    const std::string text = ExceptionReportText(1, "Exception", &message);
    EXPECT_EQ(text.size(), 255u);
    // The prefix is 42 characters: 13 for "Exception at ", 16 digits, 2 for the colon and blank, 9
    // for the class, and 2 for the colon and newline. The cut therefore falls inside the message.
    EXPECT_EQ(text.substr(0, 42), "Exception at 0000000000000001: Exception:\n");
}

TEST(ExceptionTest, CarriesItsClassAndAnAddress) {
    try {
        throw EFOpenError("Unable to open file");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EFOpenError");
        EXPECT_EQ(e.Message(), "Unable to open file");
        EXPECT_NE(e.Address(), 0u);
    }
}

}  // namespace
}  // namespace tunox
