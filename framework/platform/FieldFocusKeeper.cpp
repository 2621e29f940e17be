#include "platform/FieldFocusKeeper.h"

namespace hvk
{
    namespace
    {
        // Retries after opening: 20 of 50 ms, long enough for a host's idle
        // loop (often 30 Hz) to hand over the window's FocusIn.
        constexpr int retryIntervalMs = 50;
        constexpr int retryCount = 20;
    } // namespace

    FieldFocusKeeper::FieldFocusKeeper (juce::Component& fieldToKeepFocused)
        : field (&fieldToKeepFocused), retriesLeft (retryCount)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        claim();
        startTimer (retryIntervalMs);
    }

    FieldFocusKeeper::~FieldFocusKeeper()
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
    }

    bool FieldFocusKeeper::forwardKey (const juce::KeyPress& key)
    {
        // Escape belongs to the box around the field, which closes.
        auto* target = field.getComponent();
        if (target == nullptr || ! target->isShowing() || key == juce::KeyPress::escapeKey)
            return false;

        if (! target->hasKeyboardFocus (false))
            target->grabKeyboardFocus();

        return target->keyPressed (key);
    }

    void FieldFocusKeeper::claim()
    {
        auto* target = field.getComponent();
        if (target == nullptr || ! target->isShowing() || target->hasKeyboardFocus (false))
            return;

        // A component that is not blocked by the modal state was chosen by
        // the user (a click elsewhere in a window of its own): leave it.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (focused != target && ! focused->isCurrentlyBlockedByAnotherModalComponent()
                && ! focused->isParentOf (target) && ! target->isParentOf (focused))
                return;

        target->grabKeyboardFocus();
    }

    void FieldFocusKeeper::globalFocusChanged (juce::Component*)
    {
        claim();
    }

    void FieldFocusKeeper::timerCallback()
    {
        claim();

        auto* target = field.getComponent();
        if (target == nullptr || --retriesLeft <= 0 || target->hasKeyboardFocus (false))
            stopTimer();
    }
} // namespace hvk
