// Names of the file-system type numbers (sigar_file_system_t.type_name).
#ifndef HOSTPROBE_SYSINFO_FILE_SYSTEM_TYPES_H
#define HOSTPROBE_SYSINFO_FILE_SYSTEM_TYPES_H

namespace hp::sysinfo {

// "local" for SIGAR_FSTYPE_LOCAL_DISK and so on; "unknown" for any other number.
const char* fileSystemTypeName(int type);

}  // namespace hp::sysinfo

#endif
