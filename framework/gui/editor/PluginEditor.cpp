#include "gui/editor/PluginEditor.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/FallbackTypeface.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "platform/BuildTarget.h"
#include "platform/PdfContext.h"
#include "platform/SystemFallbackFaces.h"
#include "platform/UserDataDirectory.h"

#include <algorithm>

namespace hvk
{
    std::atomic<int> PluginEditor::openEditorCount { 0 };
    LookNFeel* PluginEditor::sharedLookAndFeel = nullptr;

    namespace
    {
        /** How long the user must pause before the next edit starts a new undo step. */
        constexpr int undoPauseMs = 500;

        /** The word of the build-info text for a JUCE wrapper type. */
        juce::String wrapperWord (int wrapperType)
        {
            switch (wrapperType)
            {
                case juce::AudioProcessor::wrapperType_VST: return "vst ";
                case juce::AudioProcessor::wrapperType_VST3: return "vst3 ";
                case juce::AudioProcessor::wrapperType_AudioUnit: return "au ";
                case juce::AudioProcessor::wrapperType_AAX: return "aax ";
                case juce::AudioProcessor::wrapperType_LV2: return "lv2 ";
                case juce::AudioProcessor::wrapperType_Standalone: return "standalone ";
                default: return " ";
            }
        }
    } // namespace

    PluginEditor::PluginEditor (PluginProcessor& processorToEdit)
        : juce::AudioProcessorEditor (processorToEdit)
        , pluginProcessor (processorToEdit)
    {
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        if (openEditorCount.fetch_add (1) == 0)
            createSharedLookAndFeel();

        dataTree = processorToEdit.pluginData;
        dataTree.addListener (this);

        // A change inside globalparams reaches valueTreePropertyChanged through
        // both handles; the handlers give the same result when called twice.
        globalParams = dataTree.getChildWithName (id::globalparams);
        globalParams.addListener (this);

        const auto schemeFolder = getAppDataSubfolder ("ColorSchemes");
        ColorScheme::writeShippedSchemes (schemeFolder);
        colorScheme = std::make_unique<ColorScheme> (schemeFolder);
        colorScheme->loadScheme (globalParams[id::guicolorscheme].toString());

        countOpenEditor (+1);

        valueTreePropertyChanged (globalParams, id::guirate);
        valueTreePropertyChanged (globalParams, id::tooltips);

        takeMenuAndTooltipColours();

        addMouseListener (&wheelCountdown, true);
    }

    PluginEditor::~PluginEditor()
    {
        stopTimer();
        removeMouseListener (&wheelCountdown);
        dataTree.removeListener (this);
        globalParams.removeListener (this);

        countOpenEditor (-1);

        // Before the shared look-and-feel can go: a tool-tip window draws with it.
        tooltipWindow.reset();

        if (openEditorCount.fetch_sub (1) == 1)
            deleteSharedLookAndFeel();
    }

    //==============================================================================
    void PluginEditor::createSharedLookAndFeel()
    {
        auto* lookAndFeel = new LookNFeel();
        loadEmbeddedTypefaces (*lookAndFeel);

        const auto selectionGreen = juce::Colour (0xFF008000).interpolatedWith (juce::Colours::white, 0.5f);
        lookAndFeel->setColour (juce::TextButton::buttonColourId, juce::Colour (0xBFD3D3D3));
        lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, selectionGreen);
        lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
        lookAndFeel->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFFFA500));
        lookAndFeel->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFFFA500));
        lookAndFeel->setColour (LookNFeel::calloutBackgroundColourId, juce::Colour (0xFFE7E7E7));
        lookAndFeel->setColour (LookNFeel::calloutOutlineColourId, juce::Colour (0x40000000));

        // Linux has no native alert windows; JUCE ignores this there and the
        // look-and-feel draws the alerts.
        lookAndFeel->setUsingNativeAlertWindows (true);

        // Fitted text is never squeezed horizontally (JUCE's default allows 0.7).
        juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);

        sharedLookAndFeel = lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);

        // Fonts resolved before this keep their old faces in JUCE's cache.
        juce::Typeface::clearTypefaceCache();

        juce::MouseEvent::setDoubleClickTimeout (300);
    }

    void PluginEditor::deleteSharedLookAndFeel()
    {
        // JUCE's default must not point at a deleted look-and-feel, and the
        // typeface cache must forget the faces it handed out.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();

        delete sharedLookAndFeel;
        sharedLookAndFeel = nullptr;
    }

    void PluginEditor::loadEmbeddedTypefaces (LookNFeel& lookAndFeel)
    {
        // The faces are reference-counted: they outlive the loader. Typed
        // text may hold characters the embedded faces lack: those are drawn
        // with installed fonts, found once for both faces.
        const EmbeddedTypefaces faces;
        const auto fallback = std::make_shared<SystemFallbackFaces>();
        lookAndFeel.regularTypeface = FallbackTypeface::wrap (faces.get (EmbeddedTypefaces::Face::book), fallback, false);
        lookAndFeel.boldTypeface = FallbackTypeface::wrap (faces.get (EmbeddedTypefaces::Face::bold), fallback, true);
    }

    void PluginEditor::countOpenEditor (int change)
    {
        auto params = dataTree.getChildWithName (id::params);
        if (! params.isValid())
            return;

        // Only ever overwritten, as an int and without undo: the processor
        // mirrors it for readers that must not touch the tree.
        const auto current = static_cast<int> (params[id::editorsopen]);
        params.setProperty (id::editorsopen, std::max (current + change, 0), nullptr);
    }

    void PluginEditor::takeMenuAndTooltipColours()
    {
        // The look-and-feel is shared: the editor built last decides these for all.
        auto& effective = getLookAndFeel();
        const auto scheme = [this] (const StaticIdentifier& colorId) { return juce::Colour (getColor (colorId.getText())); };

        const auto popupText = scheme (colorid::popuptext);
        effective.setColour (juce::PopupMenu::highlightedBackgroundColourId, scheme (colorid::selectionlist));
        effective.setColour (juce::PopupMenu::backgroundColourId, scheme (colorid::popupbackground).withAlpha ((juce::uint8) 0xFC));
        effective.setColour (juce::PopupMenu::textColourId, popupText);
        effective.setColour (juce::PopupMenu::highlightedTextColourId, popupText);
        effective.setColour (juce::PopupMenu::headerTextColourId, popupText);
        effective.setColour (LookNFeel::tooltipTextColourId, scheme (colorid::tooltiptext));
        effective.setColour (LookNFeel::tooltipBackgroundColourId, scheme (colorid::tooltipbackground));

        // Alert boxes are windows of their own on Linux, where no editor's
        // scheme answers: they and the text-input sheet read these.
        effective.setColour (juce::AlertWindow::backgroundColourId, scheme (colorid::popupbackground).withAlpha (1.0f));
        effective.setColour (juce::AlertWindow::textColourId, popupText);
        effective.setColour (juce::AlertWindow::outlineColourId, scheme (colorid::backgroundbottommost));
        effective.setColour (LookNFeel::alertIconColourId, scheme (colorid::selectionmain));
    }

    void PluginEditor::showTooltips (bool shouldShow)
    {
        if (shouldShow && tooltipWindow == nullptr)
        {
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 1000);
            tooltipWindow->setOpaque (false);
        }
        else if (! shouldShow)
        {
            tooltipWindow.reset();
        }
    }

    //==============================================================================
    void PluginEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree.hasType (id::params) && tree.getParent() == dataTree)
        {
            if (property == id::progname && presetManager != nullptr)
                presetManager->setCurrentName (tree[property].toString());

            return;
        }

        if (tree != globalParams)
            return;

        if (property == id::tooltips)
            showTooltips (static_cast<bool> (tree[property]));
        else if (property == id::guirate)
            startTimer (PluginProcessor::timerPeriodForRate (PluginProcessor::settingAsNumber (tree[property])));
    }

    void PluginEditor::timerCallback()
    {
        const auto intervalMs = getTimerInterval();

        undoCountdownMs -= intervalMs;

        if (wheelCountdown.msLeft >= 0.0)
            wheelCountdown.msLeft -= intervalMs;

        // The countdown restarts only once the user has paused: while a button
        // is held or wheel events keep coming it keeps falling, so the first
        // tick after the pause begins the new step.
        const auto userPaused = undoCountdownMs < 0
                                && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
                                && wheelCountdown.msLeft < 0.0
                                && ! isEditInProgress();

        if (userPaused)
        {
            auto& undoManager = pluginProcessor.undoManager;
            if (undoManager.getNumActionsInCurrentTransaction() > 0)
                undoManager.beginNewTransaction();

            undoCountdownMs = undoPauseMs;
        }

        frameUpdate();
    }

    //==============================================================================
    int PluginEditor::getControlParameterIndex (juce::Component& component)
    {
        const auto keys = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        if (keys.getRawFlags() == juce::ModifierKeys::altModifier)
            return -1;

        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (c->isVisible() && c->getProperties().contains (id::parameterid))
                return static_cast<int> (c->getProperties()[id::parameterid]);

        return -1;
    }

    int PluginEditor::getWrapperType() const
    {
        return static_cast<int> (dataTree.getChildWithName (id::params)[id::wrappertype]);
    }

    juce::String PluginEditor::getBuildInfoText() const
    {
        return wrapperWord (getWrapperType())
               + platform::buildArchitectureName() + " "
               + platform::buildOperatingSystemName() + " "
               + juce::Time::getCompilationDate().formatted ("%y%m%d ");
    }

    juce::Result PluginEditor::renderToPdf (juce::Component& component, const juce::String& path)
    {
        // A snapshot belongs in the user's own files: without a usable home
        // there is no telling where those are.
        if (platform::getUserHomeDirectory() == juce::File())
            return juce::Result::fail ("There is no usable home folder to write the snapshot into.");

        if (! juce::File::isAbsolutePath (path))
            return juce::Result::fail ("The snapshot's path is not a full path: " + path);

        auto target = juce::File (path);
        if (const auto created = target.getParentDirectory().createDirectory(); created.failed())
            return juce::Result::fail ("The folder for the snapshot cannot be made: " + created.getErrorMessage());

        if (target.exists())
            target = target.getNonexistentSibling (true);

        auto context = createPdfContext (target.getFullPathName(), component.getWidth(), component.getHeight());
        if (const auto opened = context->getCreationResult(); opened.failed())
            return opened;

        {
            juce::Graphics g (*context);
            component.paintEntireComponent (g, true);
        }

        return context->finish();
    }

    juce::uint32 PluginEditor::getColor (const juce::String& colorId, const juce::String& fallbackId) const
    {
        return colorScheme != nullptr ? colorScheme->getColor (colorId, fallbackId) : 0;
    }
} // namespace hvk
