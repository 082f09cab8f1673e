// The service-pack text of the Windows identification converted in the
// process's locale: cut at the field's bound without splitting a character,
// and ended at a character the locale cannot show.
#include "sysinfo/windows_sys_info.h"

#include "sysinfo/fake/fake_version_query.h"
#include "sysinfo/nt_library.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using hp::sysinfo::fillWindowsSysInfo;
using hp::sysinfo::useVersionQuery;
using hp::sysinfo::fake::FakeVersionQuery;
using hp::sysinfo::fake::windowsVersion;

// Sets LC_CTYPE for the life of the object.
class CharacterLocale {
public:
    explicit CharacterLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        EXPECT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    }
    ~CharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    CharacterLocale(const CharacterLocale&) = delete;
    CharacterLocale& operator=(const CharacterLocale&) = delete;

private:
    std::string previous_;
};

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The service-pack text of `version` as the identification writes it.
std::string patchLevelOf(const OSVERSIONINFOEXW& version) {
    FakeVersionQuery calls;
    calls.reported = version;
    sigar_t* handle = nullptr;
    EXPECT_EQ(sigar_open(&handle), SIGAR_OK);
    useVersionQuery(handle, calls);
    sigar_sys_info_t record{};
    EXPECT_EQ(fillWindowsSysInfo(handle, &record), SIGAR_OK);
    sigar_close(handle);
    return record.patch_level;
}

TEST(WindowsSysInfo, MultibyteServicePackIsCutAtTheFieldWithoutSplittingACharacter) {
    const CharacterLocale utf8("C.UTF-8");
    struct Case {
        const char* what;
        std::u16string servicePack;
        std::string patchLevel;
    };
    const Case cases[] = {
        {"3-byte characters: 85 fit in 255", std::u16string(128, u'\u20AC'), repeated("\u20AC", 85)},
        {"2-byte characters: 127 fit, the 128th would split", std::u16string(128, u'\u00E9'),
         repeated("\u00E9", 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(patchLevelOf(windowsVersion(10, 0, 1, 1, 0, c.servicePack)), c.patchLevel);
    }
}

TEST(WindowsSysInfo, ServicePackStopsAtACharacterTheLocaleCannotShow) {
    const CharacterLocale plain("C");
    EXPECT_EQ(patchLevelOf(windowsVersion(6, 1, 7601, 1, 0, u"SP1 \u00E9t\u00E9")), "SP1 ");
}

}  // namespace
