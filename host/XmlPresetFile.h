// SPDX-License-Identifier: ISC
// An XML preset file as the host keeps it: the document parsed with pugixml, mirrored into the
// plug-in's element tree (one enXml per XML element, its attributes in order), and written back
// with whatever the plug-in added to the tree, everything else of the document kept.
#pragma once

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "host/ReplacedFile.h"
#include "params/ElementTree.h"

namespace host {

class XmlPresetFile {
  public:
    enum class Use { Read, Update };
    // Reads `path`. For an update the file's folder is locked until this object goes, so that
    // concurrent updates never lose each other's changes, and a missing file starts an empty
    // document; a file that may not be replaced is refused before it is read. Throws HostError for
    // a missing (when read), unreadable or malformed file, one larger than 8 MiB (far more than
    // a preset takes), a document type definition, and an encoding that cannot be kept.
    XmlPresetFile(const std::string& path, Use use);

    // The element that holds the preset: the first element named `name` (depth first, the root
    // included); without a name, the first element with a "Frequency", "Amplitude" or "Depth"
    // child, else the root. With `create`, a missing named element (or root) is made: as the
    // root of a new document, else as the root's last child. Throws HostError when it is
    // missing and not to be made, and for a name that is no XML name or that the document's
    // encoding cannot hold.
    enXml* Element(const std::string& name, bool create);

    // Writes the tree back to the file, in the encoding it had, replacing it in one step. Elements
    // and attributes that the plug-in added are appended to their XML parents; changed values
    // replace the old ones. Throws HostError, and leaves the file as it was, when the result would
    // be larger than a file this class reads.
    void Save();

  private:
    void Mirror(pugi::xml_node node, enXml& element);
    void WriteBack(const enXml& element, pugi::xml_node node);

    std::string path_;
    std::unique_ptr<files::FolderLock> lock_;  // held for an update
    ResolvedTarget resolved_;
    pugi::xml_encoding encoding_ = pugi::encoding_utf8;
    bool byteOrderMark_ = false;
    pugi::xml_document document_;
    // Declared after the document: the tree goes first, and it may hold elements that the
    // plug-in made, so it must go while the plug-in is loaded (the owner of this object keeps it).
    std::unique_ptr<enXml> root_;
    std::map<const coTree*, pugi::xml_node> nodes_;  // the XML element behind each mirrored one
};

}  // namespace host
