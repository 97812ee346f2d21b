/*
 * Reaches libcurl through function pointers found at run time, so the program starts even where
 * the library is absent. The first call to any function here loads and initialises it, and the
 * outcome, good or bad, is kept for the life of the process. Check Ready() or a non-null
 * EasyInit() before the other calls: they go through their pointers unchecked, and after a failure
 * those are null.
 */
#include "access/CurlLibrary.h"

#include <dlfcn.h>

namespace vx::curl {

namespace {

struct Library {
    CURL *(*easyInit)() = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    curl_slist *(*slistAppend)(curl_slist *, const char *) = nullptr;
    void (*slistFreeAll)(curl_slist *) = nullptr;
    detail::Setopt easySetopt = nullptr;
    detail::Getinfo easyGetinfo = nullptr;
    QString error;
};

// Returns false for a missing symbol, which lets Load chain the lookups and stop at the first
// failure.
template <class F> bool Resolve(void *handle, const char *name, F &entry)
{
    entry = reinterpret_cast<F>(dlsym(handle, name));
    return entry != nullptr;
}

Library Load()
{
    Library library;
    void *handle = nullptr;
    // The OpenSSL flavour first; the GnuTLS one speaks the same interface.
    for (const char *name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
        if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    if (!handle) {
        library.error = QStringLiteral("libcurl.so.4 could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return library;
    }
    using GlobalInit = CURLcode (*)(long);
    GlobalInit globalInit = nullptr;
    if (!Resolve(handle, "curl_global_init", globalInit) || !Resolve(handle, "curl_easy_init", library.easyInit)
        || !Resolve(handle, "curl_easy_cleanup", library.easyCleanup)
        || !Resolve(handle, "curl_easy_perform", library.easyPerform)
        || !Resolve(handle, "curl_easy_strerror", library.easyStrerror)
        || !Resolve(handle, "curl_slist_append", library.slistAppend)
        || !Resolve(handle, "curl_slist_free_all", library.slistFreeAll)
        || !Resolve(handle, "curl_easy_setopt", library.easySetopt)
        || !Resolve(handle, "curl_easy_getinfo", library.easyGetinfo)) {
        // Clears the pointers already found, so a partly resolved library leaves easyInit null and
        // Ready() false.
        library = Library{};
        library.error = QStringLiteral("libcurl.so.4 lacks an entry point: %1").arg(QString::fromLocal8Bit(dlerror()));
        return library; // left loaded: unloading a library that may have started threads is unsafe
    }
    // Once, before any handle, as the library asks; the static's initialisation is thread-safe.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        // Copied before the reset below, which also clears easyStrerror.
        const QString reason = QString::fromUtf8(library.easyStrerror(code));
        library = Library{};
        library.error = QStringLiteral("libcurl could not be initialised: %1").arg(reason);
    }
    return library;
}

const Library &Loaded()
{
    // A failure is stored like a success: installing the library later has no effect until the
    // program restarts.
    static const Library library = Load();
    return library;
}

} // namespace

bool Ready() { return Loaded().easyInit != nullptr; }
CURL *EasyInit() { return Loaded().easyInit ? Loaded().easyInit() : nullptr; }
void EasyCleanup(CURL *handle) { Loaded().easyCleanup(handle); }
CURLcode EasyPerform(CURL *handle) { return Loaded().easyPerform(handle); }
const char *EasyStrerror(CURLcode code) { return Loaded().easyStrerror(code); }
curl_slist *SlistAppend(curl_slist *list, const char *text) { return Loaded().slistAppend(list, text); }
void SlistFreeAll(curl_slist *list) { Loaded().slistFreeAll(list); }
// Empty after a successful load.
QString LoadError() { return Loaded().error; }

namespace detail {
// Null when loading failed, so callers need the same Ready() check before using the pointer.
Setopt SetoptEntry() { return Loaded().easySetopt; }
Getinfo GetinfoEntry() { return Loaded().easyGetinfo; }
} // namespace detail

} // namespace vx::curl
