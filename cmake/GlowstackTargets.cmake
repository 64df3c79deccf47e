# Helpers shared by the folders' CMakeLists.

# DSP must give the same bits on every build: no fused multiply-add contraction, no fast-math.
function(gstk_deterministic_float target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# JUCE keeps the module include paths and settings private to the library that compiles the
# modules. Targets that use such a library see them the way JUCE's own format wrappers do.
function(gstk_use_juce_library consumer library)
    target_include_directories(${consumer} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${consumer} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${consumer} PRIVATE ${library})
endfunction()
