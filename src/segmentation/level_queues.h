// 256 first-in first-out queues of pixels, one per 8-bit level, for the
// priority floods of the watershed queue mode and the gradient
// segmentation.  The nodes live in the caller's work buffer; the heads and
// tails in the flood's own storage.
//
// A node holds the index of the next node of its queue, the pixel's index
// in the flood's work copy and the 64-bit byte offset of its source value.
// Every pixel enters a queue at most once per call, so nodes are handed out
// in array order and never run out; a node is not reused after it leaves
// its queue, which no result can tell from a free list.
#pragma once
#include <cstdint>

namespace oxv::segmentation {

inline constexpr uint32_t kNoNode = 0xFFFFFFFFu;
inline constexpr int kQueueLevels = 256;

struct QueueNode {
  uint32_t next;
  uint32_t index;  // in the work copy
  int64_t src;     // byte offset from the source's first pixel
};
static_assert(sizeof(QueueNode) == 16, "a node takes the 16 bytes the queries give it");

struct LevelQueues {
  QueueNode* nodes = nullptr;
  uint32_t used = 0;
  uint32_t head[kQueueLevels];
  uint32_t tail[kQueueLevels];

  explicit LevelQueues(QueueNode* array) : nodes(array) {
    for (int i = 0; i < kQueueLevels; ++i) head[i] = tail[i] = kNoNode;
  }
  bool empty(int level) const { return head[level] == kNoNode; }
  void push(int level, uint32_t index, int64_t srcOffset) {
    const uint32_t n = used++;
    nodes[n] = QueueNode{kNoNode, index, srcOffset};
    if (tail[level] == kNoNode)
      head[level] = n;
    else
      nodes[tail[level]].next = n;
    tail[level] = n;
  }
  // The head of a non-empty level, removed.
  QueueNode pop(int level) {
    const QueueNode node = nodes[head[level]];
    head[level] = node.next;
    if (node.next == kNoNode) tail[level] = kNoNode;
    return node;
  }
};

}  // namespace oxv::segmentation
