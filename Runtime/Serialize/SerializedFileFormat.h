#pragma once

// Fixed facts of the serialized file format shared by the reader and the
// build tools that write files for this engine.

// The release string this engine writes into files and expects in them. Files
// made for the engine must carry exactly this text (or a text whose part after
// its first line feed is "1").
inline constexpr const char kOrvexReleaseString[] = "1.6.0f1";

// The only build target this engine loads.
inline constexpr int kSerializedFileTargetPlatform = 9;

// Header: metadata size, file size, version, data offset (big-endian UInt32
// each), then the endianness byte and three reserved bytes.
inline constexpr unsigned kSerializedFileHeaderSize = 20;

// The newest format version; versions 0 and 2 to 9 are read.
inline constexpr unsigned kCurrentSerializedFileVersion = 9;

// Block size and count of the file cache a serialized file is read through.
inline constexpr unsigned kSerializedFileCacheBlockSize = 7168;
// Block size of serialized files read from memory blocks.
inline constexpr unsigned kSerializedFileMemoryBlockSize = 102400;

// Class ID of script behaviours, named in the byte-count message.
inline constexpr int kSerializedFileScriptBehaviourClassID = 114;
