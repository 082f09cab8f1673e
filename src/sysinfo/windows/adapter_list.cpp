/*
 * Fills one growable buffer with GetAdaptersAddresses' linked adapter records, retrying with the
 * size the query asks for, then walks that chain by each record's Next to list adapters or find
 * one by its UTF-8 friendly name. Before any load the buffer is empty, so first and find return
 * null.
 */
#include "sysinfo/windows/adapter_list.h"

#include "platform/windows/wide_text.h"

#include <cerrno>
#include <cwchar>
#include <new>

namespace hp::sysinfo::windows_host {

namespace {

constexpr ULONG kAdapterQueryFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
constexpr ULONG kFirstAdapterBytes = 16 * 1024;
constexpr int kAdapterQueryAttempts = 4;

}  // namespace

int AdapterList::load() {
    ULONG bytes = kFirstAdapterBytes;
    for (int attempt = 0; attempt < kAdapterQueryAttempts; ++attempt) {
        if (!reserve(bytes)) {
            return ENOMEM;
        }
        // The query is given the rounded-up size actually held; on ERROR_BUFFER_OVERFLOW it writes
        // back the size it needs, which the next attempt reserves.
        bytes = static_cast<ULONG>(words_.size() * sizeof(std::uint64_t));
        const ULONG status = GetAdaptersAddresses(AF_UNSPEC, kAdapterQueryFlags, nullptr, storage(), &bytes);
        if (status == ERROR_SUCCESS || status == ERROR_NO_DATA) {
            // ERROR_NO_DATA means no adapters: empty_ then makes first return null instead of
            // reading records the query did not write.
            empty_ = status == ERROR_NO_DATA;
            return 0;
        }
        if (status != ERROR_BUFFER_OVERFLOW) {
            return static_cast<int>(status);
        }
    }
    // Four attempts that each overflowed end the load with that status.
    return ERROR_BUFFER_OVERFLOW;
}

const IP_ADAPTER_ADDRESSES* AdapterList::first() const {
    return empty_ || words_.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(words_.data());
}

const IP_ADAPTER_ADDRESSES* AdapterList::find(const char* name) const {
    for (const IP_ADAPTER_ADDRESSES* adapter = first(); adapter != nullptr; adapter = adapter->Next) {
        if (nameOf(*adapter) == name) {
            return adapter;
        }
    }
    return nullptr;
}

std::string AdapterList::nameOf(const IP_ADAPTER_ADDRESSES& adapter) {
    return adapter.FriendlyName == nullptr ? std::string() : platform::utf8Of(adapter.FriendlyName, wcslen(adapter.FriendlyName));
}

bool AdapterList::reserve(ULONG bytes) {
    try {
        // Rounded up to whole 64-bit words: a request of 20001 bytes gets 2501 words (20008
        // bytes).
        words_.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace hp::sysinfo::windows_host
