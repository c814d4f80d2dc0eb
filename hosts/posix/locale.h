// The character set the user's locale asks for.
#pragma once

// Whether LC_ALL, LC_CTYPE or LANG (the first that is set) names UTF-8.
bool LocaleIsUtf8();
