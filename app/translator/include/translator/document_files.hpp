#pragma once

#include <string>
#include <vector>

namespace quimbel {

// The movie files of the translator, directly in the app's Documents folder. A run deletes each
// one before it is written again, so the recorders and the composer always write to a free path.
struct DocumentFile {
    // The recording of the current run (a movie, or sound only in the basic workflow).
    static constexpr const char* recording = "recording.mov";
    // The advanced workflow's result movie for playback in the app.
    static constexpr const char* translationUI = "translation-ui.mov";
    // The same result movie with the watermark, for sharing.
    static constexpr const char* translationShare = "translation-share.mov";
};

// Deletes the named files from the Documents folder in the order given. A name with nothing
// at its path is skipped; the first removal that fails is thrown (foundation::Error with the
// errno value) and the names after it are not tried. Only files and empty folders are removed:
// a folder with something in it is never emptied, its removal fails. Nothing is logged.
void deleteDocumentFiles(const std::vector<std::string>& names);

// Removes the hidden partial files of the three movie files that a process of the app left in
// the Documents folder when it ended before it could finish or remove them (killed, crashed,
// the power cut): those whose process no longer runs (foundation/partial_file.hpp). Partial
// files of a running process and every other file stay. Nothing is thrown.
void removeAbandonedDocumentFiles();

}  // namespace quimbel
