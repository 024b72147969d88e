// SPDX-License-Identifier: ISC
#include "host/XmlPresetFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "abi/ParameterTable.h"
#include "host/Errors.h"
#include "host/PendingOutput.h"
#include "host/Text.h"

namespace host {

namespace {
// The encodings pugixml reads and writes besides UTF-8.
constexpr const char* kKnownEncodings[] = {"UTF-8",    "UTF8",     "US-ASCII",   "ASCII",
                                           "UTF-16",   "UTF-16LE", "UTF-16BE",   "UTF-32",
                                           "UTF-32LE", "UTF-32BE", "ISO-8859-1", "latin1"};

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_doctype | pugi::parse_pi;

bool HoldsParameters(const enXml& element) {
    for (size_t i = 0; i < vibrato::kStoredParameterCount; ++i) {
        if (element.FindChild(vibrato::kParameterTable[i].storedName) != nullptr) return true;
    }
    return false;
}

// Depth first, `element` itself first.
template <typename Match>
enXml* FindElement(enXml& element, Match&& match) {
    if (match(element)) return &element;
    for (coTree* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (enXml* found = FindElement(*static_cast<enXml*>(child), match)) return found;
    }
    return nullptr;
}

// Mirroring, searching and destroying the element tree all recurse once per level, so a
// document nested without end would exhaust the stack; no preset comes near this depth.
constexpr int kMaxNesting = 1000;

// Two faults that pugixml lets through. It walks the document without recursion, so it can
// measure any depth safely. And it keeps an attribute given twice in one element, which XML does
// not allow and which the write-back, finding attributes by name, could not keep apart.
class DocumentCheck : public pugi::xml_tree_walker {
  public:
    bool for_each(pugi::xml_node& node) override {
        if (depth() >= kMaxNesting) {
            fault_ = "is nested more than " + std::to_string(kMaxNesting) +
                     " elements deep, which no preset is";
            return false;
        }
        if (!IsUtf8(node.name()) || !IsUtf8(node.value())) {
            fault_ = "holds text that is not valid in its encoding, near <" +
                     std::string(node.parent().name()) + ">; mend it";
            return false;
        }
        std::unordered_set<std::string_view> names;
        for (const pugi::xml_attribute attribute : node.attributes()) {
            if (!IsUtf8(attribute.name()) || !IsUtf8(attribute.value())) {
                fault_ = std::string("holds text that is not valid in its encoding, in <") +
                         node.name() + ">; mend it";
                return false;
            }
            if (!names.insert(attribute.name()).second) {
                fault_ = std::string("gives the attribute ") + attribute.name() +
                         " twice in one element <" + node.name() + ">";
                return false;
            }
        }
        return true;
    }
    const std::string& fault() const { return fault_; }

  private:
    std::string fault_;
};

// XML 1.0's NameStartChar and NameChar.
bool IsNameStart(wchar_t c) {
    const auto in = [c](unsigned low, unsigned high) {
        return static_cast<unsigned>(c) >= low && static_cast<unsigned>(c) <= high;
    };
    return in('A', 'Z') || in('a', 'z') || c == L'_' || c == L':' || in(0xC0, 0xD6) ||
           in(0xD8, 0xF6) || in(0xF8, 0x2FF) || in(0x370, 0x37D) || in(0x37F, 0x1FFF) ||
           in(0x200C, 0x200D) || in(0x2070, 0x218F) || in(0x2C00, 0x2FEF) || in(0x3001, 0xD7FF) ||
           in(0xF900, 0xFDCF) || in(0xFDF0, 0xFFFD) || in(0x10000, 0xEFFFF);
}
bool IsNameChar(wchar_t c) {
    const auto in = [c](unsigned low, unsigned high) {
        return static_cast<unsigned>(c) >= low && static_cast<unsigned>(c) <= high;
    };
    return IsNameStart(c) || in('0', '9') || c == L'-' || c == L'.' || c == 0xB7 ||
           in(0x300, 0x36F) || in(0x203F, 0x2040);
}
bool IsXmlName(const std::wstring& name) {
    return !name.empty() && IsNameStart(name.front()) &&
           std::all_of(name.begin() + 1, name.end(), IsNameChar);
}

bool StartsWithByteOrderMark(std::string_view bytes) {
    for (const std::string_view mark :
         {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
          std::string_view("\xFE\xFF"), std::string_view("\0\0\xFE\xFF", 4)}) {
        if (bytes.starts_with(mark)) return true;
    }
    return false;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What the host keeps when it writes a document back, and what it would silently get wrong: an
// encoding that pugixml does not read (its bytes would be taken as UTF-8), and a document type
// definition, whose entities and default attributes pugixml does not apply (an entity in a Value
// would read as 0, and be written back escaped).
void CheckPrologue(const pugi::xml_document& document, const std::string& path) {
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_declaration) {
            const std::string_view encoding = node.attribute("encoding").value();
            const bool known =
                encoding.empty() ||
                std::any_of(std::begin(kKnownEncodings), std::end(kKnownEncodings),
                            [&](const char* name) { return EqualsIgnoringCase(encoding, name); });
            if (!known) {
                throw HostError(path + " declares the encoding " + std::string(encoding) +
                                ", which this host cannot read and write back; convert it to "
                                "UTF-8 (e.g. with iconv) and change its declaration");
            }
        }
        if (node.type() == pugi::node_doctype) {
            const std::string_view doctype = node.value();
            if (doctype.find('[') != std::string_view::npos ||
                doctype.find("SYSTEM") != std::string_view::npos ||
                doctype.find("PUBLIC") != std::string_view::npos) {
                throw HostError(path +
                                " has a document type definition (DTD), whose entities and "
                                "defaults this host does not apply; remove it from <!DOCTYPE> "
                                "and write its entities out");
            }
        }
    }
}

// The document is held twice, as pugixml's nodes and as the plug-in's element tree, each costing
// many times the file's bytes (a 57 MB file took 1 GB). No preset comes near this size, so a
// larger file is refused before anything of it is parsed.
constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;

// How long a FIFO is waited for when nothing writes to it yet.
constexpr int kFifoWaitMs = 5000;

// Opens `file` for reading; a FIFO without a writer is waited for kFifoWaitMs, not for ever.
int OpenForReading(const std::string& file, const std::string& path) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw HostError(WithErrno("cannot read " + path, errno));
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        pollfd wait{fd, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&wait, 1, kFifoWaitMs)) < 0 && errno == EINTR) {
        }
        if (ready == 0) {
            ::close(fd);
            throw HostError("cannot read " + path + ": it is a FIFO that nothing wrote to in " +
                            std::to_string(kFifoWaitMs / 1000) +
                            " s; start the program that writes it first");
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The file's bytes, read through one descriptor so that the size checked is the size parsed.
// `file` is the file itself, `path` the name the user gave. A pipe or FIFO gives its bytes once,
// and the host reads a document twice (the preset, then its stored values): what one gave is
// kept for the next read of the same name.
std::string ReadBounded(const std::string& file, const std::string& path) {
    static std::mutex streamsMutex;
    static std::map<std::string, std::string> streams;
    {
        const std::lock_guard lock(streamsMutex);
        if (const auto kept = streams.find(file); kept != streams.end()) return kept->second;
    }
    const int fd = OpenForReading(file, path);
    struct stat status {};
    const bool stream = ::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode);
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            throw HostError(WithErrno("cannot read " + path, error));
        }
        if (count == 0) break;
        if (bytes.size() + static_cast<size_t>(count) > kMaxFileBytes) {
            ::close(fd);
            throw HostError(path + " is larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MiB, more than any XML preset holds");
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
    ::close(fd);
    if (stream) {
        const std::lock_guard lock(streamsMutex);
        streams[file] = bytes;
    }
    return bytes;
}

class FileWriter : public pugi::xml_writer {
  public:
    explicit FileWriter(int fd) : fd_(fd) {}
    void write(const void* data, size_t size) override {
        if (error_ != 0) return;
        written_ += size;
        if (written_ > kMaxFileBytes) {
            error_ = EFBIG;
            return;
        }
        const char* bytes = static_cast<const char*>(data);
        while (size > 0 && error_ == 0) {
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) error_ = errno;
            if (written > 0) bytes += written, size -= static_cast<size_t>(written);
        }
    }
    int error() const { return error_; }

  private:
    int fd_;
    int error_ = 0;
    size_t written_ = 0;
};
}  // namespace

XmlPresetFile::XmlPresetFile(const std::string& path, Use use) : path_(path) {
    if (use == Use::Update) {
        resolved_ = ResolveTarget(path);
        lock_ = LockFolder(resolved_.folder, path);
        // Another writer may have replaced the file while this one waited for the lock.
        resolved_ = ResolveTarget(path);
        RequireReplaceable(resolved_, path);
        if (resolved_.kind == TargetKind::Missing) return;
    }
    const std::string bytes = ReadBounded(use == Use::Update ? resolved_.path : path, path);
    const pugi::xml_parse_result parsed =
        document_.load_buffer(bytes.data(), bytes.size(), kParseOptions);
    if (!parsed) {
        throw HostError(path + " is not well-formed XML: " + parsed.description() + " at byte " +
                        std::to_string(parsed.offset) + "; mend it or name another file");
    }
    encoding_ = parsed.encoding;
    byteOrderMark_ = StartsWithByteOrderMark(bytes);
    CheckPrologue(document_, path);
    DocumentCheck check;
    document_.traverse(check);
    if (!check.fault().empty()) throw HostError(path + " " + check.fault());
    if (const pugi::xml_node top = document_.document_element()) {
        root_ = std::make_unique<enXml>();
        Mirror(top, *root_);
    }
}

void XmlPresetFile::Mirror(pugi::xml_node node, enXml& element) {
    nodes_[&element] = node;
    element.name = WideFromUtf8(node.name());
    for (const pugi::xml_attribute attribute : node.attributes()) {
        element.attributes.push_back(
            {WideFromUtf8(attribute.name()), WideFromUtf8(attribute.value())});
    }
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) Mirror(child, *element.CreateChild(L""));
    }
}

enXml* XmlPresetFile::Element(const std::string& name, bool create) {
    const std::wstring wanted = WideFromUserText(name, "the element name " + name);
    if (!name.empty() && !IsXmlName(wanted)) {
        throw HostError("\"" + name + "\" is not a valid XML element name, so " + path_ +
                        " cannot hold it: a name starts with a letter or '_' and holds only "
                        "letters, digits, '.', '-', '_' and ':'; choose another");
    }
    if (encoding_ == pugi::encoding_latin1 &&
        std::any_of(wanted.begin(), wanted.end(), [](wchar_t c) { return c > 0xFF; })) {
        throw HostError("the element name \"" + name + "\" has characters that " + path_ +
                        ", written in ISO-8859-1, cannot hold; choose another");
    }
    enXml* found = nullptr;
    if (root_ != nullptr) {
        found = name.empty() ? FindElement(*root_, HoldsParameters)
                             : FindElement(*root_, [&](const enXml& element) {
                                   return enXml::NamesMatch(element.name.c_str(), wanted.c_str());
                               });
        if (found == nullptr && name.empty()) found = root_.get();
    }
    if (found != nullptr) return found;
    if (!create) {
        throw HostError(root_ ? path_ + " has no element " + name : path_ + " has no elements");
    }
    const std::wstring newName = wanted.empty() ? L"Preset" : wanted;
    if (root_ == nullptr) {
        root_ = std::make_unique<enXml>(newName);
        return root_.get();
    }
    return root_->CreateChild(newName.c_str());
}

void XmlPresetFile::WriteBack(const enXml& element, pugi::xml_node node) {
    for (const Attribute& attribute : element.attributes) {
        const std::string name = Utf8FromWide(attribute.name);
        const std::string value = Utf8FromWide(attribute.value);
        pugi::xml_attribute target = node.attribute(name.c_str());
        // Only what changed is written, so that text the mirror could not hold exactly stays.
        if (target && value == target.value()) continue;
        if (!target) target = node.append_attribute(name.c_str());
        target.set_value(value.c_str());
    }
    for (const coTree* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const auto& childElement = *static_cast<const enXml*>(child);
        const auto known = nodes_.find(child);
        const pugi::xml_node target =
            known != nodes_.end() ? known->second
                                  : node.append_child(Utf8FromWide(childElement.name).c_str());
        nodes_[child] = target;
        WriteBack(childElement, target);
    }
}

void XmlPresetFile::Save() {
    if (root_ != nullptr) {
        const auto known = nodes_.find(root_.get());
        const pugi::xml_node top = known != nodes_.end()
                                       ? known->second
                                       : document_.append_child(Utf8FromWide(root_->name).c_str());
        nodes_[root_.get()] = top;
        WriteBack(*root_, top);
    }
    PendingOutput output(resolved_, path_, lock_.get());
    FileWriter writer(output.fd());
    document_.save(writer, "  ",
                   pugi::format_default | (byteOrderMark_ ? pugi::format_write_bom : 0u),
                   encoding_);
    if (writer.error() == EFBIG) {
        throw HostError("cannot write " + path_ + ": with the preset it would be larger than " +
                        std::to_string(kMaxFileBytes >> 20) +
                        " MiB, more than this program reads back; it is left as it was. Save "
                        "the preset to a smaller file");
    }
    if (writer.error() != 0) throw HostError(WithErrno("cannot write " + path_, writer.error()));
    output.Commit();
}

}  // namespace host
