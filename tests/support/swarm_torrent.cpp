// Torrent creation for the loopback swarm, through the engine's own creator.
#include "swarm.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qvx::test {

// Returns the v1 info hash as 40 lowercase hex digits; the torrent is written to torrentFile.
std::string MakeTorrent(const fs::path& content, const fs::path& torrentFile, const TorrentOptions& options)
{
    // add_files names entries from root's last component, so the hashing below must read from
    // root's parent, which needs an absolute, normalized path.
    const fs::path root = fs::absolute(content).lexically_normal();
    lt::file_storage files;
    lt::add_files(files, root.string());
    if (files.num_files() == 0)  // the creator throws on an empty list
        throw std::runtime_error("MakeTorrent: no files in " + root.string());

    // Empty flags make a hybrid v1/v2 torrent; v1_only leaves out the v2 hashes.
    lt::create_torrent ct(files, options.pieceSize, options.hybrid ? lt::create_flags_t{} : lt::create_torrent::v1_only);
    int tier = 0;
    // Each URL gets its own tier in list order (0, 1, 2, …), so the engine tries them one after
    // another.
    for (const auto& url : options.trackers)
        ct.add_tracker(url, tier++);
    ct.set_priv(options.isPrivate);
    if (!options.comment.empty())
        ct.set_comment(options.comment.c_str());
    if (!options.creator.empty())
        ct.set_creator(options.creator.c_str());

    lt::error_code ec;
    lt::set_piece_hashes(ct, root.parent_path().string(), ec);
    if (ec)
        throw std::runtime_error("MakeTorrent: hashing " + root.string() + ": " + ec.message());

    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), ct.generate());
    {
        // The inner scope closes the file once it is written.
        std::ofstream out(torrentFile, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            throw std::runtime_error("MakeTorrent: cannot write " + torrentFile.string());
    }

    // The written bytes are parsed again from memory, so a torrent that does not load fails here.
    lt::torrent_info info(lt::span<const char>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                          lt::from_span);
    if (ec)
        throw std::runtime_error("MakeTorrent: generated torrent does not load: " + ec.message());
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each hash byte becomes two digits, high nibble first: 0xa3 gives "a3".
    for (unsigned char c : info.info_hashes().v1) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace qvx::test
