#pragma once

#include "platform/UiHooks.h"

#include <QString>

#include <mutex>
#include <vector>

namespace KvTest {

// Records every message box shown while it lives and answers each with
// `answer`; puts back the hook it replaced when it goes.
class MessageBoxRecorder
{
public:
    using Box = MessageBoxRequest;

    explicit MessageBoxRecorder(int answer = IDOK)
        : m_installed(MessageBoxSlot().Override([this, answer](const MessageBoxRequest &box) {
              std::lock_guard lock(m_mutex);
              m_boxes.push_back(box);
              return answer;
          }))
    {
    }
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    std::vector<Box> Boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    HookSlot<MessageBoxHook>::Scoped m_installed;
};

} // namespace KvTest
