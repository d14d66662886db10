// The create-torrent dialog's work that needs no window: splitting the lists,
// the piece sizes, the file name, and building and writing the torrent.
#include "dialogs/CCreateTorrentDlg.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/settings_pack.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "framework/qvUtils.h"
#include "qvxdevice.h"

std::vector<CString> CCreateTorrentDlg::SplitCsv(const CString& text)
{
    std::vector<CString> parts;
    CString rest = text;
    int comma;
    while ((comma = rest.Find(L',')) >= 0) {
        CString part = rest.Left(comma);
        if (!part.IsEmpty())
            parts.push_back(part);
        rest = rest.Mid(comma + 1);
    }
    if (!rest.IsEmpty())
        parts.push_back(rest);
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
    if (path.Right(7).CompareNoCase(L"torrent") != 0)
        path += L".torrent";
    return path;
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
        error = L"The source is not on the device.";
        return FALSE;
    }
    std::error_code fsec;
    std::filesystem::path absolute = std::filesystem::absolute(host, fsec);
    if (fsec || !std::filesystem::exists(absolute, fsec)) {
        error = L"The source cannot be found.";
        return FALSE;
    }
    absolute = absolute.lexically_normal();
    if (absolute.has_filename() == false)
        absolute = absolute.parent_path();

    try {
        lt::file_storage fs;
        lt::add_files(fs, absolute.string(), [](const std::string& p) { return AddFilesFilter(p); });
        if (fs.num_files() == 0) {
            error = L"The source holds no file to put in a torrent.";
            return FALSE;
        }
        lt::create_torrent ct(fs, params.nPieceSize, lt::create_torrent::v1_only);
        if (onPieceCount)
            onPieceCount(ct.num_pieces());
        for (const CString& tracker : params.astrTrackers)
            ct.add_tracker(Utf8(tracker), 0);

        lt::settings_pack settings;
        int threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        settings.set_int(lt::settings_pack::hashing_threads, threads);
        settings.set_int(lt::settings_pack::aio_threads, threads);
        lt::error_code ec;
        lt::set_piece_hashes(
            ct, absolute.parent_path().string(), settings,
            [&](lt::piece_index_t piece) {
                if (onPiece)
                    onPiece(static_cast<int>(piece));
            },
            ec);
        if (ec) {
            error = CString(Utf8ToWString(ec.message().c_str()).c_str());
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
        error.Format(L"The file %s cannot be created.", (LPCWSTR)path);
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
        error.Format(L"The file %s cannot be written.", (LPCWSTR)path);
    }
    return ok;
}
