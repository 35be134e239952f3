// The foundation's process-wide objects as the program's main code finds them.

#include <gtest/gtest.h>

#include <cstring>

#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "core/ProcessGlobals.h"

TEST(ProcessGlobals, FixedTextsAndStartValues)
{
    // A null value would reach EXPECT_STREQ as null and fail the row without a crash.
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"windowDataFileName", windowDataFileName.text(), "windowdata.dat"},
        {"preferenceFileName", preferenceFileName.text(), "zarndata.zrp"},
        {"versionString", versionString, "2.5.2"},
        {"shortVersionString", shortVersionString, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.value, c.expected);
    }
    // "<company> Zarn 2.5.2"
    const char* tail = " Zarn 2.5.2";
    // The words before the tail are not fixed here, so only the last 11 characters are compared.
    const size_t length = std::strlen(fullTitle);
    // Requires some text before the tail and also keeps the pointer computed below from landing
    // before the start of fullTitle.
    ASSERT_GT(length, std::strlen(tail));
    EXPECT_STREQ(fullTitle + length - std::strlen(tail), tail);

    EXPECT_EQ(overlayFonts.count, 0);
    ASSERT_NE(nullPrefItem, nullptr);
    ASSERT_NE(lengthUnit, nullptr);
    EXPECT_STREQ(emptyString.text(), "");
}

TEST(ProcessGlobals, AStringWithoutABufferReadsTheEmptyText)
{
    String none(static_cast<const char*>(nullptr));
    // No buffer exists, yet text() below still yields a readable C string, so callers need no null
    // check.
    EXPECT_EQ(none.data, nullptr);
    EXPECT_STREQ(none.text(), "");
}
