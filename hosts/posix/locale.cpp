/*
 * Judges the character set from the environment variables' text alone, without setlocale.
 */
#include "hosts/posix/locale.h"

#include <cstdlib>
#include <string>

bool LocaleIsUtf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string v = value;
        for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The first non-empty value decides: LC_ALL=C gives false even where LANG is en_US.UTF-8.
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}
