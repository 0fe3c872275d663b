// The C interface's static texts: outcomes in each code range, delivery states, the version.
#include <atsms/atsms.h>

#include <string>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>
#include <atsms/Version.h>

namespace {

TEST(CapiTexts, ErrorTextsAreTheLibrarysAndStatic) {
    const unsigned int codes[] = {1, 13, 19, 20, 1010, 2038, 2500, 99, 1999, 0xFFFFFFFFu};
    for (unsigned int code : codes) {
        SCOPED_TRACE(code);
        const char* text = atsms_error_text(code);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), CGSMModem::GetErrorMessage(code));
        EXPECT_EQ(atsms_error_text(code), text);  // the same static string every time
    }
    EXPECT_STREQ(atsms_error_text(ATSMS_OK), "No error.");
    EXPECT_STREQ(atsms_error_text(ATSMS_ERR_NO_MEMORY), "Not enough memory.");
}

TEST(CapiTexts, StatusTextsAreTheLibrarys) {
    for (int status : {0, 1, 32, 64, 70, 127, -1}) {
        SCOPED_TRACE(status);
        ASSERT_NE(atsms_status_text(status), nullptr);
        EXPECT_EQ(std::string(atsms_status_text(status)), CGSMModem::GetDeliveryStatusText(status));
    }
}

TEST(CapiTexts, VersionIsTheHeadersVersion) {
    EXPECT_STREQ(atsms_version(), ATSMS_VERSION_STRING);
    EXPECT_EQ(atsms_version(), atsms_version());  // static
}

}  // namespace
