// The program's locale: which character set the terminal is sent.
#pragma once

namespace platform {

// Sets the locale from the environment (LC_ALL, LC_CTYPE, LANG), once at
// start. A C or POSIX locale becomes C.UTF-8: most terminals are UTF-8 and
// the C locale has no characters beyond ASCII. A locale that names another
// character set (en_US.ISO-8859-1) is kept, and the screens are sent in that
// set; when the system lacks that locale, in ASCII. Answers whether the
// terminal is sent UTF-8.
bool SetUpLocale();

// Whether the character set of the current locale is UTF-8.
bool LocaleIsUtf8();

}  // namespace platform
