// The frames between processes: a 12-byte header (magic, operation, payload
// length, native byte order: both ends are this program on this host) and a
// payload of fixed-width fields. Wide strings travel as counted UTF-32 units.
// Every read and write is bounded by a time-out.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pl::user::remote {

constexpr uint32_t kMagic = 0x57585651;  // "QVXW"
constexpr uint32_t kMaxString = 4096;

enum class Op : uint32_t {
    Find = 1,        // u8 hasClass, wstr class, u8 hasTitle, wstr title
    CopyData = 2,    // u64 window, u64 wParam, u64 dwData, u32 timeoutMs, bytes
    Foreground = 3,  // u64 window, u8 lowBit
    Show = 4,        // u64 window, i32 nCmdShow
    IsWindow = 5,    // u64 window
    Result = 100,    // u8 ok, i64 value, u32 error
    Found = 101,     // u64 window, u32 pid, wstr class, wstr title
    NotFound = 102,
    KeepAlive = 103,  // the request is still being handled
};

class Writer {
public:
    Writer& U8(uint8_t v) { return Raw(&v, 1); }
    Writer& U32(uint32_t v) { return Raw(&v, 4); }
    Writer& I32(int32_t v) { return Raw(&v, 4); }
    Writer& U64(uint64_t v) { return Raw(&v, 8); }
    Writer& I64(int64_t v) { return Raw(&v, 8); }
    Writer& WStr(std::wstring_view s);
    Writer& Bytes(const void* p, uint32_t n);
    const std::string& Data() const { return m_buf; }

private:
    Writer& Raw(const void* p, size_t n)
    {
        m_buf.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string m_buf;
};

// Reads fields in order; once a read runs past the end, Ok() is false and
// every further read gives zeros.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    uint8_t U8() { return Fixed<uint8_t>(); }
    uint32_t U32() { return Fixed<uint32_t>(); }
    int32_t I32() { return Fixed<int32_t>(); }
    uint64_t U64() { return Fixed<uint64_t>(); }
    int64_t I64() { return Fixed<int64_t>(); }
    std::wstring WStr();
    std::string Bytes(uint32_t maxLen);
    bool Ok() const { return m_ok; }

private:
    template <class T>
    T Fixed()
    {
        T v{};
        if (!m_ok || m_in.size() < sizeof v) {
            m_ok = false;
            return T{};
        }
        std::memcpy(&v, m_in.data(), sizeof v);
        m_in.remove_prefix(sizeof v);
        return v;
    }
    std::string_view m_in;
    bool m_ok = true;
};

bool SendFrame(int fd, Op op, const std::string& payload, int timeoutMs);
// False on time-out, a closed connection, a bad header or a payload above maxLen.
bool RecvFrame(int fd, Op* op, std::string* payload, uint32_t maxLen, int timeoutMs);

// Connects to a Unix socket without waiting (close-on-exec, non-blocking: all
// I/O goes through SendFrame / RecvFrame); -1 with errno set.
int ConnectUnix(const std::string& path);

}  // namespace pl::user::remote
