#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asset_discovery {

class YamlTree;

// A light reference to one node of a YamlTree: the pair {tree, node id}. Owns nothing; valid
// while its tree lives.
class YamlNode {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = YamlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = YamlNode;

    Iterator() = default;
    Iterator(const YamlTree* tree, uint32_t id) : tree_(tree), id_(id) {}
    YamlNode operator*() const { return YamlNode(tree_, id_); }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return id_ == other.id_; }

   private:
    const YamlTree* tree_ = nullptr;
    uint32_t id_ = kNone;
  };

  static constexpr uint32_t kNone = UINT32_MAX;

  YamlNode(const YamlTree* tree, uint32_t id) : tree_(tree), id_(id) {}

  bool IsMap() const;
  bool IsSequence() const;
  // A scalar value, possibly the empty text.
  bool HasValue() const;
  // A member of a map (it has a key text, possibly empty).
  bool HasKey() const;
  bool HasChildren() const;
  std::size_t ChildCount() const;

  // Empty when the node has no key or no value.
  std::string_view Key() const;
  std::string_view Value() const;

  // Members in document order.
  Iterator begin() const;
  Iterator end() const { return Iterator(tree_, kNone); }

  uint32_t Id() const { return id_; }

 private:
  const YamlTree* tree_;
  uint32_t id_;
};

// A parsed YAML text. Owns copies of every scalar, so the parsed text may be released. Copyable:
// the copy's nodes refer to the copy.
class YamlTree {
 public:
  YamlTree();  // a root with no value and no members

  YamlNode Root() const { return YamlNode(this, 0); }

  // Implementation detail, filled by the parser.
  struct NodeData {
    uint32_t flags = 0;
    uint32_t firstChild = YamlNode::kNone;
    uint32_t lastChild = YamlNode::kNone;
    uint32_t nextSibling = YamlNode::kNone;
    uint32_t childCount = 0;
    uint32_t keyOffset = 0;
    uint32_t keyLength = 0;
    uint32_t valueOffset = 0;
    uint32_t valueLength = 0;
  };

  enum NodeFlag : uint32_t {
    kFlagMap = 1u << 0,
    kFlagSequence = 1u << 1,
    kFlagValue = 1u << 2,
    kFlagKey = 1u << 3,
  };

  const NodeData& Node(uint32_t id) const { return nodes_[id]; }
  std::string_view Text(uint32_t offset, uint32_t length) const {
    return std::string_view(arena_).substr(offset, length);
  }

 private:
  friend class YamlTreeBuilder;

  std::vector<NodeData> nodes_;
  std::string arena_;  // the text of every key and scalar value
};

// Parses `text` (empty, blank or comment-only text gives a root with no value and no members),
// resolving aliases to copies of their anchored nodes and applying merge keys. Repeated map keys
// are kept in document order. Of a stream of documents only the first is kept, but all must be
// well formed. A plain `<<` member whose value is a map or a sequence of maps is replaced, where
// it stands, by the members of those maps whose keys the map does not hold anywhere else (its own
// keys win wherever they stand; an earlier map of the sequence wins over a later one); any other
// `<<` value fails. Bytes that are not well-formed UTF-8 (Latin-1 text) are read as characters
// of their own, and keys and scalars keep them as written. Quoted scalars read as YAML 1.2 says, or
// as YAML 1.1 says in a document whose %YAML directive names 1.1. Throws std::runtime_error with
// the parser's message ("line:column: error: ...", the column counting characters; such bytes that
// it quotes are written as \x and two hexadecimal digits) on malformed text, an alias whose
// anchor is not defined or refers to a node that contains it, a map key that is not a scalar, or
// aliases and merge keys that copy more than about two million nodes and four for every node
// the text writes, or more key and value text than 16 MiB and four bytes for every byte of the
// text. Never prints anything.
YamlTree ParseYaml(std::string_view text);

// The first member of the map `node` whose key equals `key` byte for byte; nothing when `node`
// is not a map or has no such member.
std::optional<YamlNode> FindChildNode(YamlNode node, std::string_view key);

}  // namespace asset_discovery
