// The scripted USSD services: codes, menus and their replies, refusals, the forms of --ussd.
#include "sim/UssdMenus.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms::sim {
namespace {

UssdMenus Scripted() {
    UssdMenus menus;
    std::string error;
    for (const char* entry : {"*100#=Your balance is 5.00 EUR", "*123#=Menu\\n1 Balance\\n2 Top up",
                              "*123#/1=Balance 5 EUR", "*123#/2=Amount?", "*123#/2/1=Done"}) {
        EXPECT_TRUE(menus.Add(entry, error)) << entry << ": " << error;
    }
    return menus;
}

TEST(UssdMenusTest, CodesAndAMenuOfTwoReplies) {
    UssdMenus menus = Scripted();
    const struct {
        const char* request;
        int status;
        const char* text;
    } steps[] = {
        {"*100#", 0, "Your balance is 5.00 EUR"},
        {"*123#", 1, "Menu\n1 Balance\n2 Top up"},
        {"2", 1, "Amount?"},
        {"1", 0, "Done"},
        {"*123#", 1, "Menu\n1 Balance\n2 Top up"},
        {"9", 4, ""},  // not in the menu: refused, the session over
        {"1", 4, ""},
        {"*999#", 4, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.request);
        const UssdAnswer answer = menus.Request(s.request);
        EXPECT_EQ(answer.status, s.status);
        EXPECT_EQ(answer.text, s.text);
    }
    menus.Request("*123#");
    EXPECT_TRUE(menus.InSession());
    menus.Cancel();
    EXPECT_FALSE(menus.InSession());
    EXPECT_EQ(menus.Request("1").status, 4);
}

TEST(UssdMenusTest, FormsThatAreRefused) {
    UssdMenus menus;
    std::string error;
    for (const char* entry : {"*100#", "=text", "abc=text", "*1#//2=x", "*1#/=x"}) {
        error.clear();
        EXPECT_FALSE(menus.Add(entry, error)) << entry;
        EXPECT_FALSE(error.empty()) << entry;
    }
    EXPECT_TRUE(menus.Add("*1#=a=b", error));
    EXPECT_EQ(menus.Request("*1#").text, "a=b");
}

}  // namespace
}  // namespace atsms::sim
