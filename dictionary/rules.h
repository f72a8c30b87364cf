// The rules of the nine files: defaults of new records, the field check, and the relations
// between the files with their integrity rules.
#pragma once

#include "dictionary/files.h"
#include "framework/file_manager.h"
#include "framework/relation_manager.h"

namespace dict {

// The defaults and the field check of a file.
fw::FileRules rulesOf(FileId id);

// Adds the relations of a file to its manager, in registration order.
void registerRelations(FileId id, fw::FileRelationManager& manager);

// The text %Field shows for the training record's member number.
inline constexpr const char* kMemberNumberFieldText = "Customer's Identification Number";

}  // namespace dict
