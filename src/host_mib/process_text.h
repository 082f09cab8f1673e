// The texts a process row is keyed and indexed by: the white-list key of its
// name, its argument text and their CRC-32 checksums.
#pragma once

#include <boost/crc.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sysinfo/sigar.h"

namespace zph_net {

// Length of a white-list key: longer names are cut, shorter ones padded with NUL.
constexpr std::size_t PROC_NAME_LEN = 15;

// The white-list key of a NUL-terminated process name, into a reused string.
void makeProcNameKey(const char* pszName, std::string& strKey);

// The white-list key of a configured name (its first PROC_NAME_LEN bytes,
// padded with NUL). Applying it to a key gives the same key.
std::string procNameKey(const std::string& strName);

// The arguments after the program, one blank between two of them, into a
// reused string; "" when there are none.
void joinProcArgs(const sigar_proc_args_t& args, std::string& strText);

// The published argument text is cut to at most this many bytes: a row must
// fit one response however long a command line is. The index's checksum is
// still taken over the whole text.
constexpr std::size_t PROC_ARGS_PUBLISHED_MAX = 1024;

// The length of strText cut to PROC_ARGS_PUBLISHED_MAX bytes, moved back to
// the start of a UTF-8 sequence the cut would split.
std::size_t publishedArgsLength(const std::string& strText);

// CRC-32 (ISO-HDLC) of the bytes, on a reused checksum object.
std::uint32_t crc32Of(boost::crc_32_type& crc, const char* pData, std::size_t nLength);

}  // namespace zph_net
