/*
 * Builds the LocaleData tables behind the locale functions. The en-US table comes from fixed
 * strings. The host table starts as a copy of en-US and is overwritten with the names and formats
 * that newlocale and nl_langinfo_l give for the LC_TIME and LC_NUMERIC locale names found in the
 * environment. The host table is built once under the lock of a leaked Host object.
 * PictureFromStrftime turns strftime formats into pictures, and DateOrderOf and SeparatorOf read
 * facts back from those pictures. GetLocaleInfoW maps LCTYPE values onto the table's fields.
 */
#include "kernel/detail/locale.h"
#include "winkernel.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <mutex>

namespace pl {
namespace {

LocaleData MakeEnUs()
{
    LocaleData d;
    d.lcid = 0x0409;
    d.shortDate = L"M/d/yyyy";
    d.longDate = L"dddd, MMMM d, yyyy";
    d.timeFormat = L"h:mm:ss tt";
    d.am = L"AM";
    d.pm = L"PM";
    const wchar_t* days[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
    const wchar_t* months[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                               L"July",    L"August",   L"September", L"October", L"November", L"December"};
    for (int i = 0; i < 7; ++i) {
        d.dayNames[i] = days[i];
        // Abbreviations are the first three letters of each name, e.g. "Wed" and "Sep".
        d.abbrevDayNames[i] = d.dayNames[i].substr(0, 3);
    }
    for (int i = 0; i < 12; ++i) {
        d.monthNames[i] = months[i];
        d.abbrevMonthNames[i] = d.monthNames[i].substr(0, 3);
    }
    d.decimal = L".";
    d.thousand = L",";
    return d;
}

// The locale name in force for a category, by the environment's precedence.
std::string EnvLocaleName(const char* category)
{
    // LC_ALL overrides the category, which overrides LANG. Empty values count as unset, and with
    // none set the result is "".
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "";
}

bool IsCLocale(const std::string& name)
{
    // Empty, "C", "POSIX" or any name starting "C." (such as C.UTF-8) keeps the en-US data.
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

struct Locale {
    locale_t loc = nullptr;
    // LC_CTYPE is added so the locale carries its own character set for Item's conversion. loc
    // stays null when the name is not installed.
    explicit Locale(int mask, const std::string& name) { loc = newlocale(mask | LC_CTYPE_MASK, name.c_str(), nullptr); }
    ~Locale()
    {
        if (loc)
            freelocale(loc);
    }
    // The item as wide text, through the locale's own character set.
    std::wstring Item(nl_item item) const
    {
        const char* s = nl_langinfo_l(item, loc);
        if (!s || !*s)
            return {};
        // mbsrtowcs converts by the thread's current locale, so the thread switches to loc and
        // back. The first call only measures; the second fills the string.
        locale_t old = uselocale(loc);
        std::mbstate_t state{};
        const char* src = s;
        size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
        std::wstring out;
        // An invalid multibyte sequence makes the measuring call return -1, and the item comes
        // back empty.
        if (n != size_t(-1)) {
            out.resize(n);
            src = s;
            state = std::mbstate_t{};
            std::mbsrtowcs(out.data(), &src, n, &state);
        }
        uselocale(old);
        return out;
    }
};

// Windows locale ids of the languages a device may be set to; others read as en-US's id.
LCID LcidOf(const std::string& name)
{
    struct Entry {
        const char* prefix;
        LCID lcid;
    };
    static const Entry table[] = {
        {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en", 0x0409},    {"de_AT", 0x0C07},
        {"de_CH", 0x0807}, {"de", 0x0407},    {"fr_CA", 0x0C0C}, {"fr_BE", 0x080C}, {"fr_CH", 0x100C},
        {"fr", 0x040C},    {"es_MX", 0x080A}, {"es", 0x0C0A},    {"it", 0x0410},    {"nl_BE", 0x0813},
        {"nl", 0x0413},    {"pt_BR", 0x0416}, {"pt", 0x0816},    {"ru", 0x0419},    {"pl", 0x0415},
        {"cs", 0x0405},    {"sk", 0x041B},    {"hu", 0x040E},    {"sv", 0x041D},    {"da", 0x0406},
        {"fi", 0x040B},    {"nb", 0x0414},    {"no", 0x0414},    {"el", 0x0408},    {"tr", 0x041F},
        {"ja", 0x0411},    {"ko", 0x0412},    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh", 0x0804},
        {"uk", 0x0422},    {"ro", 0x0418},    {"bg", 0x0402},    {"hr", 0x041A},    {"he", 0x040D},
        {"ar", 0x0401},    {"th", 0x041E},    {"vi", 0x042A},    {"id", 0x0421},
    };
    // The first matching prefix wins, so regional entries sit before their language: "en_GB.UTF-8"
    // gets 0x0809, and "en_US.UTF-8" falls to "en" and gets 0x0409.
    for (const Entry& e : table)
        if (name.rfind(e.prefix, 0) == 0)
            return e.lcid;
    return 0x0409;
}

std::wstring LongDateFor(int order)
{
    switch (order) {
    case 1:
        return L"dddd, d MMMM yyyy";
    case 2:
        return L"yyyy MMMM d, dddd";
    default:
        return L"dddd, MMMM d, yyyy";
    }
}

LocaleData ReadHost()
{
    LocaleData d = MakeEnUs();
    const std::string timeName = EnvLocaleName("LC_TIME");
    if (!IsCLocale(timeName)) {
        Locale l(LC_TIME_MASK, timeName);
        if (l.loc) {
            d.lcid = LcidOf(timeName);
            // D_FMT and T_FMT may contain %r. expand() swaps in the locale's own 12-hour format
            // for it, instead of PictureFromStrftime's fixed "hh:mm:ss tt".
            std::wstring ampm = l.Item(T_FMT_AMPM);
            auto expand = [&](std::wstring f) {
                for (size_t p; (p = f.find(L"%r")) != std::wstring::npos;)
                    f.replace(p, 2, ampm);
                return f;
            };
            std::wstring date = PictureFromStrftime(expand(l.Item(D_FMT)));
            std::wstring time = PictureFromStrftime(expand(l.Item(T_FMT)));
            // A converted picture replaces en-US's only if it kept a date field (or an hour field
            // for time), so a format whose conversions were all dropped leaves the default.
            if (date.find_first_of(L"dMy") != std::wstring::npos)
                d.shortDate = date;
            if (time.find_first_of(L"hH") != std::wstring::npos)
                d.timeFormat = time;
            // The long date is not read from the host: it follows the short date's order, so
            // "dd/MM/yyyy" (order 1) gives "dddd, d MMMM yyyy".
            d.longDate = LongDateFor(DateOrderOf(d.shortDate));
            // AM and PM are taken even when empty, unlike the names below, which keep their
            // English value when the host gives none.
            d.am = l.Item(AM_STR);
            d.pm = l.Item(PM_STR);
            for (int i = 0; i < 7; ++i) {
                // DAY_1 and ABDAY_1 are Sunday, matching the Sunday-first arrays.
                if (auto s = l.Item(nl_item(DAY_1 + i)); !s.empty())
                    d.dayNames[i] = s;
                if (auto s = l.Item(nl_item(ABDAY_1 + i)); !s.empty())
                    d.abbrevDayNames[i] = s;
            }
            for (int i = 0; i < 12; ++i) {
                if (auto s = l.Item(nl_item(MON_1 + i)); !s.empty())
                    d.monthNames[i] = s;
                if (auto s = l.Item(nl_item(ABMON_1 + i)); !s.empty())
                    d.abbrevMonthNames[i] = s;
            }
        }
    }
    const std::string numericName = EnvLocaleName("LC_NUMERIC");
    if (!IsCLocale(numericName)) {
        Locale l(LC_NUMERIC_MASK, numericName);
        if (l.loc) {
            if (auto s = l.Item(RADIXCHAR); !s.empty())
                d.decimal = s;
            // The decimal point keeps "." when the host gives none, but the thousands separator is
            // taken as given, even when empty.
            d.thousand = l.Item(THOUSEP);
        }
    }
    return d;
}

struct Host {
    std::mutex lock;
    std::unique_ptr<LocaleData> data;
};

Host& TheHost()
{
    static auto* h = new Host;
    return *h;
}

// Quotes literal text that holds letters (which a picture would take as fields).
void AppendLiteral(std::wstring& out, const std::wstring& lit)
{
    // Letters and quotes force quoting, and each quote inside is doubled: " o'clock" becomes "'
    // o''clock'", while "/" stays as is.
    bool needsQuotes = false;
    for (wchar_t c : lit)
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'\'')
            needsQuotes = true;
    if (!needsQuotes) {
        out += lit;
        return;
    }
    out += L'\'';
    for (wchar_t c : lit) {
        out += c;
        if (c == L'\'')
            out += L'\'';
    }
    out += L'\'';
}

}  // namespace

const LocaleData& EnUsLocale()
{
    // Built on first use and never freed, so references to it stay valid.
    static const LocaleData* d = new LocaleData(MakeEnUs());
    return *d;
}

const LocaleData& HostLocale()
{
    Host& h = TheHost();
    std::lock_guard guard(h.lock);
    if (!h.data)
        h.data = std::make_unique<LocaleData>(ReadHost());
    return *h.data;
}

void ReloadHostLocaleForTests()
{
    Host& h = TheHost();
    std::lock_guard guard(h.lock);
    // The old data stays alive: callers may still hold a reference to it.
    static std::vector<std::unique_ptr<LocaleData>>* retired = new std::vector<std::unique_ptr<LocaleData>>;
    if (h.data)
        retired->push_back(std::move(h.data));
    h.data = std::make_unique<LocaleData>(ReadHost());
}

const LocaleData* LocaleFor(LCID lcid)
{
    const LocaleData& host = HostLocale();
    LCID lang = lcid & 0xFFFF;  // the sort order bits do not matter here
    // LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL or the host's own id select the
    // host table. So 0x0407 resolves on a German host but gives null on an English one.
    if (lang == LOCALE_USER_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT || lang == LOCALE_NEUTRAL || lang == host.lcid)
        return &host;
    if (lang == 0x0409 || lang == LOCALE_INVARIANT)
        return &EnUsLocale();
    return nullptr;
}

std::wstring PictureFromStrftime(std::wstring_view fmt)
{
    std::wstring out, literal;
    auto field = [&](const wchar_t* picture) {
        AppendLiteral(out, literal);
        literal.clear();
        out += picture;
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        // A '%' at the very end of the format is kept as literal text.
        if (fmt[i] != L'%' || i + 1 == fmt.size()) {
            literal += fmt[i];
            continue;
        }
        size_t j = i + 1;
        bool noPad = false;
        // Flags, a width and an E or O modifier are skipped. Only '-' changes the result, turning
        // %-d into d instead of dd.
        while (j < fmt.size() && wcschr(L"-_0^#", fmt[j])) {
            noPad = noPad || fmt[j] == L'-';
            ++j;
        }
        while (j < fmt.size() && fmt[j] >= L'0' && fmt[j] <= L'9')
            ++j;
        if (j < fmt.size() && (fmt[j] == L'E' || fmt[j] == L'O'))
            ++j;
        // A conversion cut off by the end of the format is dropped along with its '%'.
        if (j >= fmt.size())
            break;
        i = j;
        switch (fmt[j]) {
        case L'd': field(noPad ? L"d" : L"dd"); break;
        case L'e': field(L"d"); break;
        case L'm': field(noPad ? L"M" : L"MM"); break;
        case L'y': field(L"yy"); break;
        case L'Y': field(L"yyyy"); break;
        case L'b':
        case L'h': field(L"MMM"); break;
        case L'B': field(L"MMMM"); break;
        case L'a': field(L"ddd"); break;
        case L'A': field(L"dddd"); break;
        case L'H': field(noPad ? L"H" : L"HH"); break;
        case L'k': field(L"H"); break;
        case L'I': field(noPad ? L"h" : L"hh"); break;
        case L'l': field(L"h"); break;
        case L'M': field(noPad ? L"m" : L"mm"); break;
        case L'S': field(noPad ? L"s" : L"ss"); break;
        case L'p':
        case L'P': field(L"tt"); break;
        // Composite conversions map to fixed pictures, e.g. %D gives MM/dd/yy and %T gives
        // HH:mm:ss.
        case L'T': field(L"HH:mm:ss"); break;
        case L'R': field(L"HH:mm"); break;
        case L'r': field(L"hh:mm:ss tt"); break;
        case L'D': field(L"MM/dd/yy"); break;
        case L'F': field(L"yyyy-MM-dd"); break;
        case L'n':
        case L't': literal += L' '; break;
        case L'%': literal += L'%'; break;
        default: break;  // time zone, week numbers, ...: nothing to show them with
        }
    }
    AppendLiteral(out, literal);
    // "%H:%M %Z" becomes "HH:mm " because %Z is dropped, then this trim leaves "HH:mm".
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out;
}

int DateOrderOf(std::wstring_view picture)
{
    bool quoted = false;
    // The first unquoted M, d or y decides. With none, the result is 0 (month-day-year), and
    // "yyyy-MM-dd" gives 2.
    for (wchar_t c : picture) {
        if (c == L'\'')
            quoted = !quoted;
        else if (!quoted && c == L'M')
            return 0;
        else if (!quoted && c == L'd')
            return 1;
        else if (!quoted && c == L'y')
            return 2;
    }
    return 0;
}

std::wstring SeparatorOf(std::wstring_view picture, std::wstring_view fieldLetters)
{
    std::wstring sep;
    bool quoted = false, seenField = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        wchar_t c = picture[i];
        if (c == L'\'') {
            // Inside quotes, a doubled quote adds one quote to the separator.
            if (quoted && i + 1 < picture.size() && picture[i + 1] == L'\'') {
                sep += L'\'';
                ++i;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        bool isField = !quoted && fieldLetters.find(c) != std::wstring_view::npos;
        if (isField) {
            // Text before the first field is ignored, and repeated letters such as "dd" collect
            // nothing. So "d.MM.yyyy" gives "." and a picture with fewer than two separated fields
            // gives "".
            if (seenField && !sep.empty())
                return sep;
            seenField = true;
        } else if (seenField) {
            sep += c;
        }
    }
    return {};
}

int CopyTextOut(const std::wstring& s, LPWSTR buf, int cch)
{
    if (cch < 0 || (cch > 0 && !buf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Sizes count the terminator: "AM" needs 3, so cch 2 fails with ERROR_INSUFFICIENT_BUFFER and
    // writes nothing.
    const int needed = int(s.size()) + 1;
    if (cch == 0)
        return needed;
    if (needed > cch) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    s.copy(buf, s.size());
    buf[s.size()] = 0;
    return needed;
}

}  // namespace pl

LCID GetUserDefaultLCID()
{
    return pl::HostLocale().lcid;
}

LCID GetSystemDefaultLCID()
{
    return pl::HostLocale().lcid;
}

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData)
{
    const pl::LocaleData* d = pl::LocaleFor(Locale);
    if (!d) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
    const LCTYPE type = LCType & ~LCTYPE(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);

    int number = -1;
    std::wstring text;
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        // LOCALE_SDAYNAME7 (Sunday) lands on index (6 + 1) % 7 = 0.
        text = d->dayNames[(type - LOCALE_SDAYNAME1 + 1) % 7];  // DAYNAME1 is Monday
    } else if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        text = d->abbrevDayNames[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    } else if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        text = d->monthNames[type - LOCALE_SMONTHNAME1];
    } else if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        text = d->abbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
    } else {
        switch (type) {
        case LOCALE_SDECIMAL: text = d->decimal; break;
        case LOCALE_STHOUSAND: text = d->thousand; break;
        case LOCALE_SSHORTDATE: text = d->shortDate; break;
        case LOCALE_SLONGDATE: text = d->longDate; break;
        case LOCALE_STIMEFORMAT: text = d->timeFormat; break;
        case LOCALE_S1159: text = d->am; break;
        case LOCALE_S2359: text = d->pm; break;
        case LOCALE_SDATE: text = pl::SeparatorOf(d->shortDate, L"dMyg"); break;
        case LOCALE_STIME: text = pl::SeparatorOf(d->timeFormat, L"hHmst"); break;
        case LOCALE_IDATE: number = pl::DateOrderOf(d->shortDate); break;
        // ITIME is 1 when an H appears anywhere in the time picture, else 0.
        case LOCALE_ITIME: number = d->timeFormat.find(L'H') != std::wstring::npos ? 1 : 0; break;
        default:
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    if (asNumber) {
        // Only IDATE and ITIME have numbers; any other type asked for with LOCALE_RETURN_NUMBER
        // fails with ERROR_INVALID_FLAGS.
        if (number < 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        // The DWORD's raw bytes are copied, so the size is counted in WCHARs: 2 for 2-byte WCHAR,
        // and never less than 1.
        constexpr int cchNumber = sizeof(DWORD) / sizeof(WCHAR) ? sizeof(DWORD) / sizeof(WCHAR) : 1;
        if (cchData == 0)
            return cchNumber;
        if (cchData < cchNumber || !lpLCData) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        DWORD value = DWORD(number);
        std::memcpy(lpLCData, &value, sizeof value);
        return cchNumber;
    }
    // Without LOCALE_RETURN_NUMBER, IDATE and ITIME come back as decimal text such as "1".
    if (number >= 0)
        text = std::to_wstring(number);
    return pl::CopyTextOut(text, lpLCData, cchData);
}
