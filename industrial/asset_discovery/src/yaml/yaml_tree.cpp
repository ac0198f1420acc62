#include "yaml/yaml_tree.h"

#include <libfyaml.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "yaml/quoted_scalar.h"
#include "yaml/utf8_stand_ins.h"

namespace asset_discovery {

namespace {

using NodeData = YamlTree::NodeData;
constexpr uint32_t kNone = YamlNode::kNone;

// Aliases and merge keys copy nodes, so a few lines of hostile text could otherwise expand into
// billions of nodes ("billion laughs"). What they copy is bounded by what the text writes, which
// leaves texts without aliases bounded by their size alone. Rule files stay far below this.
constexpr std::size_t kCopyAllowance = std::size_t{1} << 21;
constexpr std::size_t kCopiesPerWrittenNode = 4;
// A copy shares the text of its original, but the readers take that text out once per copy, and
// an alias of a scalar copies no node at all: 10000 aliases of one 100 kB scalar would hold 1 GB.
// So the key and value texts of all copies together are bounded by the text's size too.
constexpr std::size_t kCopiedByteAllowance = std::size_t{1} << 24;
constexpr std::size_t kCopiedBytesPerTextByte = 4;
// Node data holds 32-bit offsets into the tree's text.
constexpr std::size_t kMaxTextLength = UINT32_MAX;

// Marks used only while the tree is being built.
constexpr uint32_t kBuildOpen = 1u << 30;      // a container whose end has not been read yet
constexpr uint32_t kBuildMergeKey = 1u << 31;  // a member whose key is the plain merge key <<
constexpr uint32_t kContentFlags =
    YamlTree::kFlagMap | YamlTree::kFlagSequence | YamlTree::kFlagValue;
constexpr uint32_t kKeyFlags = YamlTree::kFlagKey | kBuildMergeKey;

std::runtime_error ErrorAt(const fy_event& event, std::string_view message) {
  const fy_mark* mark = fy_event_start_mark(const_cast<fy_event*>(&event));
  if (mark == nullptr) {
    return std::runtime_error(std::string(message));
  }
  return std::runtime_error(
      fmt::format("{}:{}: error: {}", mark->line + 1, mark->column + 1, message));
}

std::string_view TokenText(fy_token* token) {
  if (token == nullptr) {
    return {};  // an empty plain scalar comes without a token
  }
  std::size_t length = 0;
  const char* text = fy_token_get_text(token, &length);
  if (text == nullptr) {
    throw std::bad_alloc();
  }
  return {text, length};
}

// The source of the quoted scalar of `event` in the parsed text: what lies between the quotes
// at its token's marks.
std::string_view QuotedSource(const fy_event& event, QuoteStyle style, std::string_view parsed) {
  const fy_mark* start = fy_token_start_mark(event.scalar.value);
  const fy_mark* end = fy_token_end_mark(event.scalar.value);
  const char quote = style == QuoteStyle::kSingle ? '\'' : '"';
  if (start == nullptr || end == nullptr || start->input_pos == 0 ||
      start->input_pos > end->input_pos || end->input_pos >= parsed.size() ||
      parsed[start->input_pos - 1] != quote || parsed[end->input_pos] != quote) {
    throw ErrorAt(event, "quoted scalar without its quotes");
  }
  return parsed.substr(start->input_pos, end->input_pos - start->input_pos);
}

// The line breaks of the document that `documentStart` begins: libfyaml reads those of YAML 1.1
// where the document's %YAML directive says 1.1.
LineBreaks LineBreaksOf(const fy_event& documentStart) {
  const fy_version* version =
      fy_document_state_version(documentStart.document_start.document_state);
  return version != nullptr && version->major == 1 && version->minor == 1 ? LineBreaks::kYaml11
                                                                          : LineBreaks::kYaml12;
}

bool IsMergeKey(fy_token* token) {
  return token != nullptr && fy_token_scalar_style(token) == FYSS_PLAIN && TokenText(token) == "<<";
}

// libfyaml 0.7.12 may end the stream early without an error, for example at a zero byte, and so
// drop the rest of the text. Only zero bytes, where the parser stops by design, may be left
// unread.
void RefuseUnreadRest(const fy_event& streamEnd, const Utf8StandIns& standIns) {
  const std::string_view parsed = standIns.Text();
  const fy_mark* mark = fy_event_start_mark(const_cast<fy_event*>(&streamEnd));
  if (mark == nullptr || mark->input_pos >= parsed.size() ||
      parsed.find_first_not_of('\0', mark->input_pos) == std::string_view::npos) {
    return;
  }
  // The mark's own line and column do not always match its position; count them here, in the
  // text as the host gave it.
  const std::string_view text = standIns.Original();
  const std::string_view read = text.substr(0, standIns.OriginalOffset(mark->input_pos));
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < read.size(); ++at) {
    if (read[at] == '\n' || (read[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++line;
      lineStart = at + 1;
    }
  }
  throw std::runtime_error(fmt::format("{}:{}: error: the text cannot be read from here on", line,
                                       read.size() - lineStart + 1));
}

// One libfyaml event parser over one text, with its diagnostics collected instead of printed.
// Its messages quote the parsed text, stand-ins included.
class EventParser {
 public:
  explicit EventParser(const Utf8StandIns& standIns) : standIns_(standIns) {
    fy_diag_cfg diagConfig{};
    fy_diag_cfg_default(&diagConfig);
    diagConfig.fp = nullptr;
    diagConfig.output_fn = &EventParser::CaptureOutput;
    diagConfig.user = &output_;
    diagConfig.level = FYET_ERROR;
    diagConfig.colorize = false;
    diag_.reset(fy_diag_create(&diagConfig));
    if (!diag_) {
      throw std::bad_alloc();
    }
    fy_diag_set_collect_errors(diag_.get(), true);

    fy_parse_cfg parseConfig{};
    parseConfig.flags =
        static_cast<fy_parse_cfg_flags>(FYPCF_DEFAULT_VERSION_AUTO | FYPCF_JSON_NONE);
    parseConfig.diag = diag_.get();
    parser_.reset(fy_parser_create(&parseConfig));
    if (!parser_) {
      throw std::bad_alloc();
    }
    const std::string_view text = standIns.Text();
    const char* data = text.empty() ? "" : text.data();
    if (fy_parser_set_string(parser_.get(), data, text.size()) != 0) {
      throw std::runtime_error(ErrorMessage());
    }
  }

  struct EventDeleter {
    fy_parser* parser;
    void operator()(fy_event* event) const { fy_parser_event_free(parser, event); }
  };
  using Event = std::unique_ptr<fy_event, EventDeleter>;

  // The next event, or null at the end of the stream. Throws the parser's message on an error.
  Event Next() {
    Event event(fy_parser_parse(parser_.get()), EventDeleter{parser_.get()});
    if (!event && fy_parser_get_stream_error(parser_.get())) {
      throw std::runtime_error(ErrorMessage());
    }
    return event;
  }

 private:
  static void CaptureOutput(fy_diag* /*diag*/, void* user, const char* text, std::size_t length) {
    static_cast<std::string*>(user)->append(text, length);
  }

  std::string ErrorMessage() {
    void* position = nullptr;
    if (const fy_diag_error* error = fy_diag_errors_iterate(diag_.get(), &position)) {
      return fmt::format("{}:{}: error: {}", error->line, error->column,
                         standIns_.EscapedOriginalOf(error->msg != nullptr ? error->msg : ""));
    }
    return output_.empty() ? std::string("invalid YAML text")
                           : standIns_.EscapedOriginalOf(output_);
  }

  struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
  };
  struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
  };

  const Utf8StandIns& standIns_;
  std::string output_;
  // Declared before the parser, so the parser is destroyed first.
  std::unique_ptr<fy_diag, DiagDeleter> diag_;
  std::unique_ptr<fy_parser, ParserDeleter> parser_;
};

}  // namespace

// Builds a YamlTree from the events of one document, resolving aliases and merge keys as the
// containers complete.
class YamlTreeBuilder {
 public:
  // The arena is sized to the text: its scalars rarely take more room than the text.
  YamlTreeBuilder(YamlTree& tree, const Utf8StandIns& standIns)
      : tree_(tree),
        standIns_(standIns),
        copiedByteBound_(kCopiedByteAllowance +
                         kCopiedBytesPerTextByte * standIns.Original().size()) {
    tree_.arena_.reserve(standIns.Original().size());
  }

  void Add(const fy_event& event) {
    event_ = &event;
    switch (event.type) {
      case FYET_DOCUMENT_START:
        lineBreaks_ = LineBreaksOf(event);
        break;
      case FYET_SCALAR:
        AddScalar(event);
        break;
      case FYET_ALIAS:
        AddAlias(event);
        break;
      case FYET_MAPPING_START:
        StartContainer(event, YamlTree::kFlagMap, event.mapping_start.anchor);
        break;
      case FYET_SEQUENCE_START:
        StartContainer(event, YamlTree::kFlagSequence, event.sequence_start.anchor);
        break;
      case FYET_MAPPING_END:
      case FYET_SEQUENCE_END:
        EndContainer(event);
        break;
      default:
        break;
    }
  }

 private:
  struct Frame {
    uint32_t node;
    bool isMap;
    bool hasMergeKey;
    uint32_t pendingMember;  // a map member whose key is read and whose value is not
  };
  struct Anchor {
    uint32_t node;
    bool onKey;  // the anchor names the member's key, not its value
  };

  NodeData& Data(uint32_t id) { return tree_.nodes_[id]; }
  std::string_view KeyOf(uint32_t id) const {
    const NodeData& data = tree_.nodes_[id];
    return tree_.Text(data.keyOffset, data.keyLength);
  }

  bool AtKey() const {
    return !frames_.empty() && frames_.back().isMap && frames_.back().pendingMember == kNone;
  }

  // A node the text writes.
  uint32_t NewNode() {
    if (tree_.nodes_.size() >= kNone) {
      throw std::runtime_error("YAML text has too many nodes");
    }
    tree_.nodes_.emplace_back();
    return static_cast<uint32_t>(tree_.nodes_.size() - 1);
  }

  // A node that an alias or a merge key copies.
  uint32_t NewCopy() {
    const std::size_t written = tree_.nodes_.size() - copies_;
    if (copies_ >= kCopyAllowance + kCopiesPerWrittenNode * written) {
      throw ErrorAt(*event_, fmt::format("aliases and merge keys copy too many nodes (at most {} "
                                         "and {} for every node the text writes)",
                                         kCopyAllowance, kCopiesPerWrittenNode));
    }
    const uint32_t node = NewNode();
    ++copies_;
    return node;
  }

  // The key or value text of `length` bytes that a copy takes.
  void CountCopiedText(std::size_t length) {
    copiedBytes_ += length;
    if (copiedBytes_ > copiedByteBound_) {
      throw ErrorAt(*event_, fmt::format("aliases and merge keys copy too many bytes (at most {} "
                                         "and {} for every byte of the text)",
                                         kCopiedByteAllowance, kCopiedBytesPerTextByte));
    }
  }

  void AppendChild(uint32_t parent, uint32_t child) {
    NodeData& data = Data(parent);
    if (data.lastChild == kNone) {
      data.firstChild = child;
    } else {
      Data(data.lastChild).nextSibling = child;
    }
    data.lastChild = child;
    ++data.childCount;
  }

  // Keeps the bytes of `parsed` as the text wrote them.
  std::pair<uint32_t, uint32_t> Store(std::string_view parsed) {
    std::string& arena = tree_.arena_;
    if (parsed.size() > kMaxTextLength - arena.size()) {
      throw std::runtime_error("YAML text too large");
    }
    const auto offset = static_cast<uint32_t>(arena.size());
    standIns_.AppendOriginal(parsed, arena);
    return {offset, static_cast<uint32_t>(arena.size() - offset)};
  }

  void Register(fy_token* anchor, uint32_t node, bool onKey) {
    if (anchor != nullptr) {
      // A later anchor of the same name hides the earlier one.
      anchors_.insert_or_assign(std::string(TokenText(anchor)), Anchor{node, onKey});
    }
  }

  // The node that receives the next value: the map member whose key was just read, a new
  // sequence element, or the document's root.
  uint32_t TakeValueNode() {
    if (frames_.empty()) {
      return 0;
    }
    Frame& frame = frames_.back();
    if (frame.isMap) {
      return std::exchange(frame.pendingMember, kNone);
    }
    const uint32_t element = NewNode();
    AppendChild(frame.node, element);
    return element;
  }

  void AddMember(std::pair<uint32_t, uint32_t> key, bool mergeKey) {
    Frame& frame = frames_.back();
    const uint32_t member = NewNode();
    NodeData& data = Data(member);
    data.flags = YamlTree::kFlagKey | (mergeKey ? kBuildMergeKey : 0);
    data.keyOffset = key.first;
    data.keyLength = key.second;
    AppendChild(frame.node, member);
    frame.pendingMember = member;
    frame.hasMergeKey = frame.hasMergeKey || mergeKey;
  }

  // libfyaml's text of a plain or block scalar; a quoted one is read here from its source, which
  // the parser has checked, escapes included. libfyaml 0.7.12's own text of quoted scalars is
  // wrong for some (runs of '', CR LF before a last line of white space), and for some escapes it
  // loses memory at every parse or holds bytes it never set.
  std::string_view ScalarText(const fy_event& event) {
    fy_token* token = event.scalar.value;
    const fy_scalar_style style = token == nullptr ? FYSS_PLAIN : fy_token_scalar_style(token);
    if (style != FYSS_SINGLE_QUOTED && style != FYSS_DOUBLE_QUOTED) {
      return TokenText(token);
    }
    const QuoteStyle quotes =
        style == FYSS_SINGLE_QUOTED ? QuoteStyle::kSingle : QuoteStyle::kDouble;
    quotedText_.clear();
    AppendQuotedScalar(QuotedSource(event, quotes, standIns_.Text()), quotes, lineBreaks_,
                       quotedText_);
    return quotedText_;
  }

  void AddScalar(const fy_event& event) {
    const auto text = Store(ScalarText(event));
    if (AtKey()) {
      AddMember(text, IsMergeKey(event.scalar.value));
      Register(event.scalar.anchor, frames_.back().pendingMember, true);
      return;
    }
    const uint32_t node = TakeValueNode();
    NodeData& data = Data(node);
    data.flags |= YamlTree::kFlagValue;
    data.valueOffset = text.first;
    data.valueLength = text.second;
    Register(event.scalar.anchor, node, false);
  }

  void AddAlias(const fy_event& event) {
    const std::string_view parsedName = TokenText(event.alias.anchor);
    const auto found = anchors_.find(std::string(parsedName));
    const std::string name = standIns_.OriginalOf(parsedName);
    if (found == anchors_.end()) {
      throw ErrorAt(event, fmt::format("alias '{}' refers to an undefined anchor", name));
    }
    const Anchor anchor = found->second;
    const NodeData target = Data(anchor.node);
    if (AtKey()) {
      if (anchor.onKey) {
        CountCopiedText(target.keyLength);
        AddMember({target.keyOffset, target.keyLength}, false);
      } else if ((target.flags & YamlTree::kFlagValue) != 0) {
        CountCopiedText(target.valueLength);
        AddMember({target.valueOffset, target.valueLength}, false);
      } else {
        throw ErrorAt(event, fmt::format("alias '{}' used as a key is not a scalar", name));
      }
      return;
    }
    const uint32_t node = TakeValueNode();
    if (anchor.onKey) {
      CountCopiedText(target.keyLength);
      NodeData& data = Data(node);
      data.flags |= YamlTree::kFlagValue;
      data.valueOffset = target.keyOffset;
      data.valueLength = target.keyLength;
    } else if ((target.flags & kBuildOpen) != 0) {
      throw ErrorAt(event, fmt::format("alias '{}' refers to a node that contains it", name));
    } else {
      CopyContent(anchor.node, node);
    }
  }

  void StartContainer(const fy_event& event, uint32_t kind, fy_token* anchor) {
    if (AtKey()) {
      throw ErrorAt(event, "a map key must be a scalar");
    }
    const uint32_t node = TakeValueNode();
    Data(node).flags |= kind | kBuildOpen;
    Register(anchor, node, false);
    frames_.push_back(Frame{node, kind == YamlTree::kFlagMap, false, kNone});
  }

  void EndContainer(const fy_event& event) {
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (frame.hasMergeKey) {
      ApplyMergeKeys(event, frame.node);
    }
    Data(frame.node).flags &= ~kBuildOpen;
  }

  // Gives `to` the value or members of `from` (its key stays). Iterative, so that deep trees
  // cannot exhaust the stack.
  void CopyContent(uint32_t from, uint32_t to) {
    {
      const NodeData source = Data(from);
      CountCopiedText(source.valueLength);
      NodeData& target = Data(to);
      target.flags = (target.flags & kKeyFlags) | (source.flags & kContentFlags);
      target.valueOffset = source.valueOffset;
      target.valueLength = source.valueLength;
    }
    std::vector<std::pair<uint32_t, uint32_t>> pending{{from, to}};
    while (!pending.empty()) {
      const auto [sourceParent, targetParent] = pending.back();
      pending.pop_back();
      for (uint32_t child = Data(sourceParent).firstChild; child != kNone;
           child = Data(child).nextSibling) {
        const uint32_t copy = NewCopy();
        CountCopiedText(std::size_t{Data(child).keyLength} + Data(child).valueLength);
        NodeData& target = Data(copy);
        target = Data(child);
        target.flags &= kContentFlags | YamlTree::kFlagKey;
        target.firstChild = target.lastChild = target.nextSibling = kNone;
        target.childCount = 0;
        AppendChild(targetParent, copy);
        if (Data(child).firstChild != kNone) {
          pending.emplace_back(child, copy);
        }
      }
    }
  }

  // The maps whose members a merge key brings in: its map, or the maps of its sequence.
  std::vector<uint32_t> MergeSources(const fy_event& event, uint32_t member) {
    const NodeData& data = Data(member);
    if ((data.flags & YamlTree::kFlagMap) != 0) {
      return {member};
    }
    if ((data.flags & YamlTree::kFlagSequence) != 0) {
      std::vector<uint32_t> sources;
      for (uint32_t element = data.firstChild; element != kNone;
           element = Data(element).nextSibling) {
        if ((Data(element).flags & YamlTree::kFlagMap) == 0) {
          throw ErrorAt(event, "merge key sequence holds a value that is not a map");
        }
        sources.push_back(element);
      }
      return sources;
    }
    throw ErrorAt(event, "merge key value is neither a map nor a sequence of maps");
  }

  // Replaces each << member by copies of the merged members whose key the map does not hold
  // yet: the map's own keys win wherever they stand, and earlier merged maps win over later.
  void ApplyMergeKeys(const fy_event& event, uint32_t map) {
    std::vector<uint32_t> members;
    for (uint32_t child = Data(map).firstChild; child != kNone; child = Data(child).nextSibling) {
      members.push_back(child);
    }
    std::unordered_set<std::string_view> keys;
    for (uint32_t member : members) {
      if ((Data(member).flags & kBuildMergeKey) == 0) {
        keys.insert(KeyOf(member));
      }
    }
    NodeData& mapData = Data(map);
    mapData.firstChild = mapData.lastChild = kNone;
    mapData.childCount = 0;
    for (uint32_t member : members) {
      if ((Data(member).flags & kBuildMergeKey) == 0) {
        Data(member).nextSibling = kNone;
        AppendChild(map, member);
        continue;
      }
      for (uint32_t source : MergeSources(event, member)) {
        for (uint32_t child = Data(source).firstChild; child != kNone;
             child = Data(child).nextSibling) {
          if (!keys.insert(KeyOf(child)).second) {
            continue;
          }
          const uint32_t copy = NewCopy();
          CountCopiedText(Data(child).keyLength);
          NodeData& target = Data(copy);
          target.flags = YamlTree::kFlagKey;
          target.keyOffset = Data(child).keyOffset;
          target.keyLength = Data(child).keyLength;
          CopyContent(child, copy);
          AppendChild(map, copy);
        }
      }
    }
  }

  YamlTree& tree_;
  const Utf8StandIns& standIns_;
  const fy_event* event_ = nullptr;  // the event being added
  std::size_t copies_ = 0;
  const std::size_t copiedByteBound_;
  std::size_t copiedBytes_ = 0;
  LineBreaks lineBreaks_ = LineBreaks::kYaml12;  // of the document being added
  std::string quotedText_;                       // the reading of the quoted scalar being added
  std::vector<Frame> frames_;
  std::unordered_map<std::string, Anchor> anchors_;
};

YamlTree::YamlTree() : nodes_(1) {}

bool YamlNode::IsMap() const {
  return (tree_->Node(id_).flags & YamlTree::kFlagMap) != 0;
}
bool YamlNode::IsSequence() const {
  return (tree_->Node(id_).flags & YamlTree::kFlagSequence) != 0;
}
bool YamlNode::HasValue() const {
  return (tree_->Node(id_).flags & YamlTree::kFlagValue) != 0;
}
bool YamlNode::HasKey() const {
  return (tree_->Node(id_).flags & YamlTree::kFlagKey) != 0;
}
bool YamlNode::HasChildren() const {
  return tree_->Node(id_).firstChild != kNone;
}
std::size_t YamlNode::ChildCount() const {
  return tree_->Node(id_).childCount;
}

std::string_view YamlNode::Key() const {
  const YamlTree::NodeData& data = tree_->Node(id_);
  return HasKey() ? tree_->Text(data.keyOffset, data.keyLength) : std::string_view();
}

std::string_view YamlNode::Value() const {
  const YamlTree::NodeData& data = tree_->Node(id_);
  return HasValue() ? tree_->Text(data.valueOffset, data.valueLength) : std::string_view();
}

YamlNode::Iterator YamlNode::begin() const {
  return Iterator(tree_, tree_->Node(id_).firstChild);
}

YamlNode::Iterator& YamlNode::Iterator::operator++() {
  id_ = tree_->Node(id_).nextSibling;
  return *this;
}

YamlTree ParseYaml(std::string_view text) {
  if (text.size() >= kMaxTextLength) {
    throw std::runtime_error("YAML text too large");
  }
  const Utf8StandIns standIns(text);
  YamlTree tree;
  YamlTreeBuilder builder(tree, standIns);
  EventParser parser(standIns);
  // Only the first document of a stream is kept; later ones are still parsed, so that a
  // malformed text fails wherever its error lies.
  int documents = 0;
  while (const EventParser::Event event = parser.Next()) {
    if (event->type == FYET_STREAM_END) {
      RefuseUnreadRest(*event, standIns);
    }
    if (event->type == FYET_DOCUMENT_START) {
      ++documents;
    }
    if (documents == 1) {
      builder.Add(*event);
    }
  }
  return tree;
}

std::optional<YamlNode> FindChildNode(YamlNode node, std::string_view key) {
  if (!node.IsMap()) {
    return std::nullopt;
  }
  for (YamlNode child : node) {
    if (child.Key() == key) {
      return child;
    }
  }
  return std::nullopt;
}

}  // namespace asset_discovery
