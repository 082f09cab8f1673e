// Allocation and release of the API's list records. The records are C structs
// handed across the C boundary, so their arrays live on the C heap; every
// release leaves the record in the released state (data NULL, number = size = 0).
#ifndef HOSTPROBE_SYSINFO_RECORD_LISTS_H
#define HOSTPROBE_SYSINFO_RECORD_LISTS_H

#include "sysinfo/sigar.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace hp::sysinfo {

// Puts a record in the released state without freeing anything: the get calls
// receive records whose contents may be uninitialised.
template <class List>
void markReleased(List* list) {
    list->data = nullptr;
    list->number = 0;
    list->size = 0;
}

void releaseList(sigar_cpu_info_list_t* list);
void releaseList(sigar_file_system_list_t* list);
void releaseList(sigar_net_interface_list_t* list);
void releaseList(sigar_proc_list_t* list);
void releaseList(sigar_proc_args_t* args);

// Ignores what the record held and allocates room for `capacity` pids with
// number 0. Returns 0, or ENOMEM with the record released.
int reservePidList(sigar_proc_list_t* list, unsigned long capacity);
// Appends one pid, growing the array when full. Returns 0 or ENOMEM.
int appendPid(sigar_proc_list_t* list, sigar_pid_t pid);

// Each fill ignores what the record held (it may be uninitialised) and fills it
// anew; on ENOMEM the record is left released.
int fillList(sigar_cpu_info_list_t* list, const std::vector<sigar_cpu_info_t>& items);
int fillList(sigar_file_system_list_t* list, const std::vector<sigar_file_system_t>& items);
int fillList(sigar_proc_list_t* list, const std::vector<sigar_pid_t>& items);
int fillList(sigar_net_interface_list_t* list, const std::vector<std::string>& items);
int fillList(sigar_proc_args_t* args, const std::vector<std::string>& items);

// The destroy call of a backend's list record: checks its arguments, then,
// under the handle's lock, releases the record and has `forget` drop what the
// handle held for the list's lifetime.
template <class Handle, class List, class Forget>
int destroyList(Handle* sigar, List* list, Forget forget) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    std::lock_guard<std::mutex> lock(sigar->mutex);
    releaseList(list);
    forget();
    return SIGAR_OK;
}

template <class Handle, class List>
int destroyList(Handle* sigar, List* list) {
    return destroyList(sigar, list, [] {});
}

// The arguments query of a backend: the record is released before anything
// else, so that it can be destroyed whatever the outcome; then, under the
// handle's lock, `read` gives the words (0 or a status) that fill it.
template <class Handle, class Read>
int fillArgs(Handle* sigar, sigar_proc_args_t* args, Read read) {
    if (args == nullptr) {
        return EINVAL;
    }
    markReleased(args);
    if (sigar == nullptr) {
        return EINVAL;
    }
    std::lock_guard<std::mutex> lock(sigar->mutex);
    std::vector<std::string> words;
    if (const int status = read(words)) {
        return status;
    }
    return fillList(args, words);
}

}  // namespace hp::sysinfo

#endif
