#include "sysinfo/record_lists.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hp::sysinfo {
namespace {

template <class List>
void releasePlain(List* list) {
    std::free(list->data);
    markReleased(list);
}

template <class List>
void releaseStrings(List* list) {
    if (list->data != nullptr) {
        for (unsigned long i = 0; i < list->number; ++i) {
            std::free(list->data[i]);
        }
    }
    releasePlain(list);
}

template <class List, class Item>
int fillPlain(List* list, const std::vector<Item>& items) {
    markReleased(list);
    if (items.empty()) {
        return 0;
    }
    auto* data = static_cast<Item*>(std::malloc(items.size() * sizeof(Item)));
    if (data == nullptr) {
        return ENOMEM;
    }
    std::memcpy(data, items.data(), items.size() * sizeof(Item));
    list->data = data;
    list->number = items.size();
    list->size = items.size();
    return 0;
}

char* duplicate(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

template <class List>
int fillStrings(List* list, const std::vector<std::string>& items) {
    markReleased(list);
    if (items.empty()) {
        return 0;
    }
    list->data = static_cast<char**>(std::calloc(items.size(), sizeof(char*)));
    if (list->data == nullptr) {
        return ENOMEM;
    }
    list->size = items.size();
    for (const std::string& item : items) {
        char* copy = duplicate(item);
        if (copy == nullptr) {
            releaseStrings(list);
            return ENOMEM;
        }
        list->data[list->number++] = copy;
    }
    return 0;
}

}  // namespace

void releaseList(sigar_cpu_info_list_t* list) { releasePlain(list); }
void releaseList(sigar_file_system_list_t* list) { releasePlain(list); }
void releaseList(sigar_net_interface_list_t* list) { releaseStrings(list); }
void releaseList(sigar_proc_list_t* list) { releasePlain(list); }
void releaseList(sigar_proc_args_t* args) { releaseStrings(args); }

int reservePidList(sigar_proc_list_t* list, unsigned long capacity) {
    const unsigned long slots = capacity == 0 ? 1 : capacity;
    list->data = static_cast<sigar_pid_t*>(std::malloc(slots * sizeof(sigar_pid_t)));
    list->number = 0;
    list->size = list->data == nullptr ? 0 : slots;
    return list->data == nullptr ? ENOMEM : 0;
}

int appendPid(sigar_proc_list_t* list, sigar_pid_t pid) {
    if (list->number == list->size) {
        const unsigned long capacity = list->size == 0 ? 64 : list->size * 2;
        void* grown = std::realloc(list->data, capacity * sizeof(sigar_pid_t));
        if (grown == nullptr) {
            return ENOMEM;
        }
        list->data = static_cast<sigar_pid_t*>(grown);
        list->size = capacity;
    }
    list->data[list->number++] = pid;
    return 0;
}

int fillList(sigar_cpu_info_list_t* list, const std::vector<sigar_cpu_info_t>& items) {
    return fillPlain(list, items);
}
int fillList(sigar_file_system_list_t* list, const std::vector<sigar_file_system_t>& items) {
    return fillPlain(list, items);
}
int fillList(sigar_proc_list_t* list, const std::vector<sigar_pid_t>& items) {
    return fillPlain(list, items);
}
int fillList(sigar_net_interface_list_t* list, const std::vector<std::string>& items) {
    return fillStrings(list, items);
}
int fillList(sigar_proc_args_t* args, const std::vector<std::string>& items) {
    return fillStrings(args, items);
}

}  // namespace hp::sysinfo
