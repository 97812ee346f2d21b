#pragma once

// libcurl, loaded on its first use rather than with the program: it pulls in some twenty
// libraries of its own, and only the HTTP tunnel, the update check and the session icon need it.

#include <QString>

#include <curl/curl.h>

namespace vx::curl {

// Loads and initialises the library, if not yet done; called on the thread that starts a
// transfer thread, before it does. False when it cannot (LoadError says why).
bool Ready();
// A handle, or nullptr when the library cannot be loaded (LoadError says why) or gives none.
CURL *EasyInit();
// The rest are called only with a handle EasyInit gave.
void EasyCleanup(CURL *handle);
CURLcode EasyPerform(CURL *handle);
const char *EasyStrerror(CURLcode code);
curl_slist *SlistAppend(curl_slist *list, const char *text);
void SlistFreeAll(curl_slist *list);

// Empty once the library is loaded.
QString LoadError();

namespace detail {
using Setopt = CURLcode (*)(CURL *, CURLoption, ...);
using Getinfo = CURLcode (*)(CURL *, CURLINFO, ...);
Setopt SetoptEntry();
Getinfo GetinfoEntry();
} // namespace detail

template <class T> CURLcode EasySetopt(CURL *handle, CURLoption option, T value)
{
    return detail::SetoptEntry()(handle, option, value);
}

template <class T> CURLcode EasyGetinfo(CURL *handle, CURLINFO info, T *value)
{
    return detail::GetinfoEntry()(handle, info, value);
}

} // namespace vx::curl
