// The create-torrent dialog's work that needs no window: splitting the lists,
// the piece sizes, the file name, and building and writing the torrent.
#include "dialogs/CCreateTorrentDlg.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/hasher.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "framework/qvUtils.h"
#include "qvxdevice.h"

namespace {

// A text of the string table: the create step's reasons, shown under the
// message that the torrent cannot be created.
CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

std::vector<CString> CCreateTorrentDlg::SplitCsv(const CString& text)
{
    // "url1, url2" is how people type a list: the blanks around a part are no
    // part of an address, and a part of blanks alone is no address.
    std::vector<CString> parts;
    int start = 0;
    const int n = text.GetLength();
    while (start <= n) {
        int comma = text.Find(L',', start);
        if (comma < 0)
            comma = n;
        CString part = text.Mid(start, comma - start);
        part.Trim();
        if (!part.IsEmpty())
            parts.push_back(part);
        start = comma + 1;
    }
    return parts;
}

int CCreateTorrentDlg::PieceSizeForIndex(int index)
{
    if (index < 1 || index > 9)
        return 262144;
    return 16384 << (index - 1);
}

CString CCreateTorrentDlg::ResultFileName(const CString& saveFolder, const CString& name)
{
    CString path = saveFolder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    path += name;
    // The seeding picker lists "*.torrent": "My Torrent" needs the extension too.
    if (path.Right(8).CompareNoCase(L".torrent") != 0)
        path += L".torrent";
    return path;
}

CString CCreateTorrentDlg::SourceParentFolder(const CString& source)
{
    CString path = source;
    path.Replace(L'/', L'\\');
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == L'\\')
        path = path.Left(path.GetLength() - 1);
    int slash = path.ReverseFind(L'\\');
    if (slash <= 0)
        return L"\\";
    return path.Left(slash);
}

bool CCreateTorrentDlg::AddFilesFilter(const std::string& path)
{
    std::filesystem::path p(path);
    std::string name = p.filename().string();
    if (!name.empty() && name[0] == '.')
        return false;
    // A link that leads outside the device would put data from elsewhere into
    // the torrent; the device's own rules refuse such links everywhere.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::canonical(p, ec);
        if (ec || HostToDevicePath(target.string()).empty())
            return false;
    }
    return true;
}

namespace {

std::string Utf8(const CString& text)
{
    return WideToUtf8(text);
}

// Hashes every piece of the torrent from the files under parent, on several
// threads (the engine's own hashing reads through its disk layer and is about
// twice as slow), and reports the pieces in order on the calling thread.
bool HashPieces(lt::create_torrent& ct, const lt::file_storage& fs, const std::string& parent,
                const std::function<void(int)>& onPiece, std::string& failedFile)
{
    const int n = ct.num_pieces();
    std::vector<lt::sha1_hash> hashes(static_cast<size_t>(n));
    std::vector<char> done(static_cast<size_t>(n), 0);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable changed;
    auto work = [&] {
        std::vector<char> buffer(static_cast<size_t>(fs.piece_length()));
        std::vector<int> fds(static_cast<size_t>(fs.num_files()), -1);
        for (;;) {
            int p = next++;
            if (p >= n || failed)
                break;
            const int size = fs.piece_size(lt::piece_index_t(p));
            int at = 0;
            for (const lt::file_slice& slice : fs.map_block(lt::piece_index_t(p), 0, size)) {
                const auto fi = static_cast<size_t>(static_cast<int>(slice.file_index));
                if (fds[fi] < 0)
                    fds[fi] = ::open((parent + "/" + fs.file_path(slice.file_index)).c_str(), O_RDONLY | O_CLOEXEC);
                ssize_t got = fds[fi] < 0 ? -1
                                          : ::pread(fds[fi], buffer.data() + at, static_cast<size_t>(slice.size),
                                                    static_cast<off_t>(slice.offset));
                if (got != static_cast<ssize_t>(slice.size)) {
                    std::lock_guard<std::mutex> g(lock);
                    if (!failed)
                        failedFile = fs.file_path(slice.file_index);
                    failed = true;
                    break;
                }
                at += static_cast<int>(slice.size);
            }
            if (!failed)
                hashes[static_cast<size_t>(p)] = lt::hasher(buffer.data(), size).final();
            {
                std::lock_guard<std::mutex> g(lock);
                done[static_cast<size_t>(p)] = 1;
            }
            changed.notify_all();
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
        changed.notify_all();
    };
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back(work);
    for (int p = 0; p < n && !failed; ++p) {
        {
            std::unique_lock<std::mutex> g(lock);
            changed.wait(g, [&] { return done[static_cast<size_t>(p)] || failed; });
        }
        if (failed)
            break;
        ct.set_hash(lt::piece_index_t(p), hashes[static_cast<size_t>(p)]);
        if (onPiece)
            onPiece(p);
    }
    for (auto& t : threads)
        t.join();
    return !failed;
}

}  // namespace

BOOL CCreateTorrentDlg::CreateTorrent(const CreateParams& params, std::vector<char>& out, CString& error,
                                      const std::function<void(int)>& onPieceCount,
                                      const std::function<void(int)>& onPiece)
{
    out.clear();
    CString source = params.strSource;
    // A trailing separator would leave the engine an empty name.
    while (source.GetLength() > 1 && (source[source.GetLength() - 1] == L'\\' || source[source.GetLength() - 1] == L'/'))
        source = source.Left(source.GetLength() - 1);
    std::string host = DeviceToHostPath(source);
    if (host.empty()) {
        error = Text(4061);
        return FALSE;
    }
    std::error_code fsec;
    std::filesystem::path absolute = std::filesystem::absolute(host, fsec);
    if (fsec || !std::filesystem::exists(absolute, fsec)) {
        error = Text(4062);
        return FALSE;
    }
    absolute = absolute.lexically_normal();
    if (absolute.has_filename() == false)
        absolute = absolute.parent_path();

    try {
        lt::file_storage fs;
        lt::add_files(fs, absolute.string(), [](const std::string& p) { return AddFilesFilter(p); });
        if (fs.num_files() == 0) {
            error = Text(4063);
            return FALSE;
        }
        // A torrent of no bytes has no piece to share (and the engine's
        // complaint about it speaks of file trees).
        if (fs.total_size() == 0) {
            error = Text(4064);
            return FALSE;
        }
        lt::create_torrent ct(fs, params.nPieceSize, lt::create_torrent::v1_only);
        if (onPieceCount)
            onPieceCount(ct.num_pieces());
        for (const CString& tracker : params.astrTrackers)
            ct.add_tracker(Utf8(tracker), 0);

        std::string failedFile;
        if (!HashPieces(ct, fs, absolute.parent_path().string(), onPiece, failedFile)) {
            error.Format(Text(4065), Utf8ToWString(failedFile.c_str()).c_str());
            return FALSE;
        }
        if (!params.strCreator.IsEmpty())
            ct.set_creator(Utf8(params.strCreator).c_str());
        if (!params.strComment.IsEmpty())
            ct.set_comment(Utf8(params.strComment).c_str());
        if (params.bPrivate)
            ct.set_priv(true);
        for (const CString& seed : params.astrWebSeeds)
            ct.add_url_seed(Utf8(seed));
        lt::entry e = ct.generate();
        lt::bencode(std::back_inserter(out), e);
    } catch (const std::exception& e) {
        error = CString(Utf8ToWString(e.what()).c_str());
        out.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CCreateTorrentDlg::WriteTorrentFile(const CString& path, const std::vector<char>& data, CString& error)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error.Format(Text(4066), (LPCWSTR)path);
        return FALSE;
    }
    size_t done = 0;
    BOOL ok = TRUE;
    while (done < data.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, data.data() + done, chunk, &written, nullptr) || written == 0) {
            ok = FALSE;
            break;
        }
        done += written;
    }
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(path);
        error.Format(Text(4067), (LPCWSTR)path);
    }
    return ok;
}
