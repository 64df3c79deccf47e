#pragma once

#include "plugin/GlowstackProcessor.h"

#include <gtest/gtest.h>

namespace gstk::testing
{

// The real twelve-parameter tree of the processor, read and set in plain (not normalised) values.
class ProcessorParametersFixture : public ::testing::Test
{
protected:
    GlowstackProcessor processor;
    juce::AudioProcessorValueTreeState& parameters = processor.parameters;

    float plain (const char* id)
    {
        auto* p = parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const char* id, float value)
    {
        auto* p = parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

} // namespace gstk::testing
