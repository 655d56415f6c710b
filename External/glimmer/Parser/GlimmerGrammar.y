/* The Glimmer grammar. Bison's C skeleton compiled as C++: its stack starts at
 * 200 entries and doubles up to 10000 ("memory exhausted" beyond), and the
 * first syntax error ends the parse. Default reductions are taken without
 * reading a lookahead, which fixes the line of the messages added by actions
 * and the order in which names, tags and keywords are interned; keep
 * parse.error simple, LAC off and lr.default-reduction as it is.
 *
 * Values on the parse stack are plain: ints, floats, small records and
 * pointers. Every owned pointer has a %destructor, and an action either hands
 * what it takes on or frees it. Mid-rule actions never free a value of the
 * right side: a later syntax error would free it again. */

%require "3.8"
%define api.prefix {glimmer}
%define api.pure full
%define api.token.prefix {GT_}
%token-table
%param {Glimmer::ParseContext& context}
%expect 0

%code requires {
#include "ParseContext.h"
}

%code provides {
namespace Glimmer
{
void StartScan(ScanState& scan, const char* text, int length);
int NextToken(ScanState& scan, GLIMMERSTYPE* value);
// The ScannerMode the scanner is in.
int GetScanMode(const ScanState& scan);
void EndScan(ScanState& scan);
// "Pass", "NUMBER:-0.5", "'{'", "end".
std::string DescribeToken(int kind, const GLIMMERSTYPE& value);
// Frees the string a token carries, if any.
void FreeTokenValue(int kind, GLIMMERSTYPE& value);
} // namespace Glimmer
}

%code {
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"

int glimmerlex(GLIMMERSTYPE* value, Glimmer::ParseContext& context)
{
    return Glimmer::NextToken(context.scan, value);
}

void glimmererror(Glimmer::ParseContext& context, const char* message)
{
    context.AddError(std::string("Parse error: ") + message);
}

namespace
{
using namespace Glimmer;

FloatVal ToFloatVal(const ParsedFloat& value)
{
    return FloatVal(value.literal, value.propertyID);
}

UInt32 Combiner(int scale, int firstSource, int operation, int secondSource)
{
    return (UInt32(scale) << 24) | (UInt32(firstSource) << 16) | (UInt32(operation) << 8) | UInt32(secondSource);
}

ParserProperty* MakeProperty(std::string* name, std::string* description, int kind)
{
    ParserProperty* property = new ParserProperty();
    property->name = *name;
    property->description = *description;
    property->kind = kind;
    delete name;
    delete description;
    return property;
}

ParserProperty* MakeVectorProperty(std::string* name, std::string* description, int kind, const ParsedVector& values)
{
    ParserProperty* property = MakeProperty(name, description, kind);
    for (int index = 0; index < 4; ++index)
        property->values[index] = values.values[index];
    return property;
}

ParsedColor* MakeColor(const ParsedFloat& x, const ParsedFloat& y, const ParsedFloat& z, const ParsedFloat& w)
{
    ParsedColor* color = new ParsedColor();
    color->value.x = ToFloatVal(x);
    color->value.y = ToFloatVal(y);
    color->value.z = ToFloatVal(z);
    color->value.w = ToFloatVal(w);
    return color;
}

// Copies a finished colour into place and frees it.
void TakeColor(VectorVal& target, ParsedColor* color)
{
    target = color->value;
    delete color;
}

void AddTag(ParserTagMap& tags, std::string* key, std::string* value)
{
    const int keyID = InternTag(key->c_str());
    tags[keyID] = InternTag(value->c_str());
    delete key;
    delete value;
}
} // namespace
}

%union {
    std::string* text;
    float number;
    int integer;
    UInt32 combiner;
    Glimmer::ParsedFloat floatValue;
    Glimmer::ParsedVector vector;
    Glimmer::ParsedColor* color;
    Glimmer::ParserTagMap* tags;
    ChannelBinding* bindings;
    Glimmer::ParserState* state;
    Glimmer::ParserProperty* property;
    std::vector<Glimmer::ParserProperty>* properties;
    Glimmer::ParserTexEnv* texEnv;
    Glimmer::ParserSubShader* subShader;
    Glimmer::ParserPassList* passes;
    Glimmer::ParserBasePass* pass;
    Glimmer::ParserGrabPass* grabPass;
    std::vector<Glimmer::ParserTextureStage>* stages;
    Glimmer::ParserTextureStage* stage;
    Glimmer::ParserProgram* program;
    Glimmer::ParserSubProgram* subProgram;
    std::vector<std::string>* keywords;
}

/* The state records of Material and Fog blocks belong to the state stack. */
%destructor { delete $$; } <text> <color> <tags> <bindings> <property> <properties> <texEnv> <subShader>
%destructor { delete $$; } <passes> <pass> <grabPass> <stages> <stage> <program> <subProgram> <keywords>

%token <text> IDENTIFIER STRING BRACKET_NAME
%token <number> NUMBER
%token <integer> CULL_MODE BLEND_FACTOR BLEND_OP_VALUE COMPARE_FUNC COLOR_MASK CHANNEL FOG_MODE COMBINER_SOURCE
%token <integer> TEXTURE_DIM TEXGEN_MODE COLOR_MATERIAL_MODE

%token PROPERTIES "Properties" RANGE "Range" BIND "Bind" BINDCHANNELS "BindChannels" TAGS "Tags" LOD "LOD"
%token SHADER "Shader" SUBSHADER "SubShader" CATEGORY "Category" FALLBACK "Fallback" DEPENDENCY "Dependency"
%token TRUE "True" OFF "Off" SEPARATESPECULAR "SeparateSpecular" OFFSET "Offset" NAME "Name" ZWRITE "ZWrite"
%token ZTEST "ZTest" ALPHATEST "AlphaTest" FOG "Fog" COLORMASK "ColorMask" ALPHATOMASK "AlphaToMask" CULL "Cull"
%token MATERIAL "Material" AMBIENT "Ambient" DIFFUSE "Diffuse" SPECULAR "Specular" EMISSION "Emission"
%token SHININESS "Shininess" BLEND "Blend" BLENDOP "BlendOp" COLORMATERIAL "ColorMaterial" COLOR "Color"
%token LIGHTING "Lighting" PASS "Pass" GRABPASS "GrabPass" USEPASS "UsePass" PROGRAM "Program"
%token SUBPROGRAM "SubProgram" SETTEXTURE "SetTexture" FLOAT "Float" VECTOR "Vector" MATRIX "Matrix"
%token KEYWORDS "Keywords" CONSTBUFFER "ConstBuffer" BINDCB "BindCB" CONSTANTCOLOR "ConstantColor"
%token COMBINE "Combine" ONE "One" QUAD "Quad" DOUBLE "Double" LERP "Lerp" DOT3 "Dot3" DOT3RGBA "Dot3rgba"
%token LIGHTMAPMODE "LightmapMode" TEXGEN "TexGen" MODE "Mode" DENSITY "Density"

%type <properties> properties property_list
%type <property> property
%type <texEnv> texture_options
%type <vector> vector_literal
%type <subShader> subshader
%type <passes> pass_list
%type <pass> pass
%type <grabPass> grab_pass_body
%type <integer> bool_value combine_source combine_scale combine_op
%type <floatValue> float_value
%type <color> color_value
%type <tags> tag_list
%type <bindings> bind_list
%type <state> material_list fog_list
%type <stages> texture_stage_list
%type <stage> texture_stage stage_command_list
%type <combiner> combine_expr
%type <program> subprogram_list
%type <subProgram> subprogram_body
%type <keywords> keyword_list

%start shader

%%

shader
    : SHADER STRING
        {
            context.shader->name = *$2;
            SetCurrentShaderName(*$2);
        }
      '{' properties
        {
            if ($5 != nullptr)
            {
                context.shader->properties = std::move(*$5);
                $5->clear();
            }
        }
      shader_body '}'
        {
            delete $2;
            delete $5;
        }
    ;

shader_body
    : %empty
    | shader_body category
    | shader_body subshader
        {
            if ($2 != nullptr)
                context.shader->subShaders.emplace_back($2);
        }
    | shader_body shader_link
    ;

category
    : CATEGORY '{' { context.PushCopy(); } state_list shader_body '}'
        {
            context.PopState();
        }
    ;

subshader
    : SUBSHADER '{' { context.PushCopy(); } pass_list '}'
        {
            $$ = new ParserSubShader();
            $$->tags = context.Top().tags;
            $$->lod = context.Top().lod;
            $$->passes = std::move(*$4);
            delete $4;
            context.PopState();
        }
    ;

shader_link
    : FALLBACK STRING
        {
            context.shader->fallbackName = *$2;
            delete $2;
        }
    | FALLBACK STRING ',' NUMBER
        {
            context.shader->fallbackName = *$2;
            delete $2;
        }
    | FALLBACK OFF
        {
            context.shader->fallbackOff = true;
        }
    | DEPENDENCY STRING '=' STRING
        {
            context.shader->dependencies.emplace_back(*$2, *$4);
            delete $2;
            delete $4;
        }
    ;

pass_list
    : state_list pass
        {
            $$ = new ParserPassList();
            $$->emplace_back($2);
        }
    | pass_list state_list pass
        {
            $$ = $1;
            $$->emplace_back($3);
        }
    ;

pass
    : PASS '{'
        {
            context.PushCopy();
            for (std::unique_ptr<ParserProgram>& slot : context.programSlots)
                slot.reset();
        }
      state_list texture_stage_list '}'
        {
            ParserPass* pass = new ParserPass();
            pass->state = context.Top();
            pass->stages = std::move(*$5);
            delete $5;
            for (int slot = 0; slot < 3; ++slot)
                pass->programs[slot] = std::move(context.programSlots[slot]);
            context.PopState();
            $$ = pass;
        }
    | GRABPASS '{' grab_pass_body '}'
        {
            $$ = $3;
        }
    | USEPASS STRING
        {
            $$ = new ParserUsePass(*$2);
            delete $2;
        }
    ;

grab_pass_body
    : %empty
        {
            $$ = new ParserGrabPass();
        }
    | grab_pass_body TAGS '{' tag_list '}'
        {
            $$ = $1;
            MergeTags($$->tags, *$4);
            delete $4;
        }
    | grab_pass_body NAME STRING
        {
            $$ = $1;
            $$->name = ToUpperASCII(*$3);
            delete $3;
        }
    | grab_pass_body STRING
        {
            $$ = $1;
            $$->textureName = *$2;
            delete $2;
        }
    ;

properties
    : %empty
        {
            $$ = nullptr;
        }
    | PROPERTIES '{' property_list '}'
        {
            $$ = $3;
        }
    ;

property_list
    : %empty
        {
            $$ = new std::vector<ParserProperty>();
        }
    | property_list property
        {
            $$ = $1;
            $$->push_back(std::move(*$2));
            delete $2;
        }
    ;

property
    : IDENTIFIER '(' STRING ',' COLOR ')' '=' vector_literal
        {
            $$ = MakeVectorProperty($1, $3, ParserProperty::kColor, $8);
        }
    | IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector_literal
        {
            $$ = MakeVectorProperty($1, $3, ParserProperty::kVector, $8);
        }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector_literal
        {
            $$ = MakeVectorProperty($1, $3, ParserProperty::kVector, $8);
        }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            $$ = MakeProperty($1, $3, ParserProperty::kFloat);
            $$->values[0] = $8;
        }
    | IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            $$ = MakeProperty($1, $3, ParserProperty::kRange);
            $$->values[0] = $13;
            $$->values[1] = $7;
            $$->values[2] = $9;
        }
    | IDENTIFIER '(' STRING ',' TEXTURE_DIM ')' '=' STRING
        {
            $$ = MakeProperty($1, $3, ParserProperty::kTexture);
            $$->texEnv.defaultTexture = *$8;
            $$->texEnv.dimension = $5;
            delete $8;
        }
    | IDENTIFIER '(' STRING ',' TEXTURE_DIM ')' '=' STRING '{' texture_options '}'
        {
            $$ = MakeProperty($1, $3, ParserProperty::kTexture);
            $$->texEnv = *$10;
            $$->texEnv.defaultTexture = *$8;
            $$->texEnv.dimension = $5;
            delete $8;
            delete $10;
        }
    ;

texture_options
    : %empty
        {
            $$ = new ParserTexEnv();
        }
    | texture_options TEXTURE_DIM
        {
            $$ = $1;
            $$->dimension = $2;
        }
    | texture_options TEXGEN TEXGEN_MODE
        {
            $$ = $1;
            $$->texGen = $3;
        }
    | texture_options MATRIX BRACKET_NAME
        {
            $$ = $1;
            $$->matrixName = *$3;
            delete $3;
        }
    | texture_options LIGHTMAPMODE
        {
            $$ = $1;
        }
    ;

vector_literal
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'
        {
            $$ = ParsedVector{{$2, $4, $6, $8}};
        }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'
        {
            $$ = ParsedVector{{$2, $4, $6, 1.0F}};
        }
    ;

state_list
    : %empty
    | state_list state_command
    ;

state_command
    : LOD NUMBER
        {
            context.Top().lod = SaturatingInt($2);
        }
    | NAME STRING
        {
            context.Top().name = ToUpperASCII(*$2);
            delete $2;
        }
    | TAGS '{' tag_list '}'
        {
            MergeTags(context.Top().tags, *$3);
            delete $3;
        }
    | BINDCHANNELS '{' bind_list '}'
        {
            for (int target = 0; target < kVertexCompCount; ++target)
                if (($3->GetTargetMap() & (1u << target)) != 0)
                    context.Top().channels.Bind(ShaderChannel($3->GetSourceForTarget(VertexComponent(target))),
                                                VertexComponent(target));
            delete $3;
        }
    | MATERIAL '{' material_list '}'
        {
            const std::unique_ptr<ParserState> list = context.PopState();
            ParserState& top = context.Top();
            top.diffuse = list->diffuse;
            top.ambient = list->ambient;
            top.specular = list->specular;
            top.emission = list->emission;
            top.shininess = list->shininess;
        }
    | FOG '{' fog_list '}'
        {
            const std::unique_ptr<ParserState> list = context.PopState();
            ParserState& top = context.Top();
            top.fogStart = list->fogStart;
            top.fogEnd = list->fogEnd;
            top.fogDensity = list->fogDensity;
            top.fogColor = list->fogColor;
            top.fogMode = list->fogMode;
        }
    | COLOR color_value
        {
            TakeColor(context.Top().color, $2);
        }
    | LIGHTING bool_value
        {
            context.Top().lighting = $2 != 0;
        }
    | ALPHATOMASK bool_value
        {
            context.Top().alphaToMask = $2 != 0;
        }
    | ZWRITE bool_value
        {
            context.Top().zWrite = $2 != 0;
        }
    | SEPARATESPECULAR bool_value
        {
            context.Top().separateSpecular = $2 != 0;
        }
    | ZTEST COMPARE_FUNC
        {
            context.Top().zTest = $2;
        }
    | ZTEST OFF
        {
            context.Top().zTest = 0;
        }
    | ALPHATEST COMPARE_FUNC float_value
        {
            context.Top().alphaTest = $2;
            context.Top().alphaRef = ToFloatVal($3);
        }
    | ALPHATEST OFF
        {
            context.Top().alphaTest = 0;
        }
    | CULL CULL_MODE
        {
            context.Top().cull = $2;
        }
    | CULL OFF
        {
            context.Top().cull = 0;
        }
    | COLORMASK COLOR_MASK
        {
            context.Top().colorMask = $2;
        }
    | COLORMASK OFF
        {
            context.Top().colorMask = 0;
        }
    | COLORMATERIAL COLOR_MATERIAL_MODE
        {
            context.Top().colorMaterial = $2;
        }
    | BLEND BLEND_FACTOR BLEND_FACTOR ',' BLEND_FACTOR BLEND_FACTOR
        {
            ParserState& top = context.Top();
            top.srcBlend = $2;
            top.dstBlend = $3;
            top.srcBlendAlpha = $5;
            top.dstBlendAlpha = $6;
        }
    | BLEND BLEND_FACTOR BLEND_FACTOR
        {
            ParserState& top = context.Top();
            top.srcBlend = top.srcBlendAlpha = $2;
            top.dstBlend = top.dstBlendAlpha = $3;
        }
    | BLEND OFF
        {
            ParserState& top = context.Top();
            top.srcBlend = top.srcBlendAlpha = 1;
            top.dstBlend = top.dstBlendAlpha = 0;
        }
    | BLENDOP BLEND_OP_VALUE ',' BLEND_OP_VALUE
        {
            context.Top().blendOp = $2;
            context.Top().blendOpAlpha = $4;
        }
    | BLENDOP BLEND_OP_VALUE
        {
            context.Top().blendOp = context.Top().blendOpAlpha = $2;
        }
    | OFFSET NUMBER ',' NUMBER
        {
            context.Top().offsetFactor = $2;
            context.Top().offsetUnits = $4;
        }
    | PROGRAM STRING '{' subprogram_list '}'
        {
            context.StoreProgram(*$2, $4);
            delete $2;
        }
    ;

bool_value
    : TRUE
        {
            $$ = 1;
        }
    | OFF
        {
            $$ = 0;
        }
    ;

float_value
    : NUMBER
        {
            $$ = ParsedFloat{$1, -1};
        }
    | BRACKET_NAME
        {
            $$ = ParsedFloat{0.0F, PropertyID(*$1)};
            delete $1;
        }
    ;

color_value
    : '(' float_value ',' float_value ',' float_value ',' float_value ')'
        {
            $$ = MakeColor($2, $4, $6, $8);
        }
    | '(' float_value ',' float_value ',' float_value ')'
        {
            $$ = MakeColor($2, $4, $6, ParsedFloat{1.0F, -1});
        }
    | BRACKET_NAME
        {
            $$ = new ParsedColor();
            $$->name = *$1;
            $$->value.nameID = PropertyID(*$1);
            delete $1;
        }
    ;

tag_list
    : %empty
        {
            $$ = new ParserTagMap();
        }
    | tag_list IDENTIFIER '=' IDENTIFIER
        {
            $$ = $1;
            AddTag(*$$, $2, $4);
        }
    | tag_list STRING '=' STRING
        {
            $$ = $1;
            AddTag(*$$, $2, $4);
        }
    ;

bind_list
    : BIND STRING ',' CHANNEL
        {
            $$ = new ChannelBinding();
            context.BindChecked(*$$, *$2, $4);
            delete $2;
        }
    | bind_list BIND STRING ',' CHANNEL
        {
            $$ = $1;
            context.BindChecked(*$$, *$3, $5);
            delete $3;
        }
    ;

material_list
    : %empty
        {
            $$ = &context.PushCopy();
        }
    | material_list AMBIENT color_value
        {
            $$ = $1;
            TakeColor($$->ambient, $3);
        }
    | material_list DIFFUSE color_value
        {
            $$ = $1;
            TakeColor($$->diffuse, $3);
        }
    | material_list SPECULAR color_value
        {
            $$ = $1;
            TakeColor($$->specular, $3);
        }
    | material_list EMISSION color_value
        {
            $$ = $1;
            TakeColor($$->emission, $3);
        }
    | material_list SHININESS float_value
        {
            $$ = $1;
            $$->shininess = ToFloatVal($3);
        }
    ;

fog_list
    : %empty
        {
            $$ = &context.PushCopy();
        }
    | fog_list COLOR color_value
        {
            $$ = $1;
            TakeColor($$->fogColor, $3);
        }
    | fog_list MODE FOG_MODE
        {
            $$ = $1;
            $$->fogMode = $3;
        }
    | fog_list DENSITY float_value
        {
            $$ = $1;
            $$->fogDensity = ToFloatVal($3);
        }
    | fog_list RANGE float_value ',' float_value
        {
            $$ = $1;
            $$->fogStart = ToFloatVal($3);
            $$->fogEnd = ToFloatVal($5);
        }
    ;

texture_stage_list
    : %empty
        {
            $$ = new std::vector<ParserTextureStage>();
        }
    | texture_stage_list texture_stage
        {
            $$ = $1;
            $$->push_back(*$2);
            delete $2;
        }
    ;

texture_stage
    : SETTEXTURE BRACKET_NAME
        {
            $$ = new ParserTextureStage();
            $$->textureName = PropertyID(*$2);
            delete $2;
        }
    | SETTEXTURE BRACKET_NAME '{' stage_command_list '}'
        {
            $$ = $4;
            $$->textureName = PropertyID(*$2);
            delete $2;
        }
    ;

stage_command_list
    : %empty
        {
            $$ = new ParserTextureStage();
        }
    | stage_command_list CONSTANTCOLOR color_value
        {
            $$ = $1;
            TakeColor($$->constantColor, $3);
            $$->hasConstantColor = true;
        }
    | stage_command_list COMBINE combine_expr
        {
            $$ = $1;
            $$->colorCombiner = $$->alphaCombiner = $3;
        }
    | stage_command_list COMBINE combine_expr ',' combine_expr
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $5 | 0x00040004u;
        }
    | stage_command_list MATRIX BRACKET_NAME
        {
            $$ = $1;
            $$->matrixName = PropertyID(*$3);
            delete $3;
        }
    ;

combine_expr
    : combine_source combine_scale
        {
            $$ = Combiner($2, $1, 0, 0);
        }
    | combine_source combine_op combine_source combine_scale
        {
            $$ = Combiner($4, $1, $2, $3);
        }
    | combine_source '*' combine_source combine_scale
        {
            $$ = Combiner($4, $1, 1, $3);
        }
    | combine_source '*' combine_source '+' combine_source combine_scale
        {
            $$ = Combiner($6, $1, 0xA0 + $3, $5);
        }
    | combine_source '*' combine_source '+' '-' combine_source combine_scale
        {
            $$ = Combiner($7, $1, 0xC0 + $3, $6);
        }
    | combine_source '*' combine_source '-' combine_source combine_scale
        {
            $$ = Combiner($6, $1, 0xE0 + $3, $5);
        }
    ;

combine_source
    : COMBINER_SOURCE
        {
            $$ = $1;
        }
    | ONE '-' COMBINER_SOURCE
        {
            $$ = $3 + 8;
        }
    ;

combine_scale
    : %empty
        {
            $$ = 1;
        }
    | DOUBLE
        {
            $$ = 2;
        }
    | QUAD
        {
            $$ = 4;
        }
    ;

combine_op
    : '+'
        {
            $$ = 2;
        }
    | '+' '-'
        {
            $$ = 3;
        }
    | '-'
        {
            $$ = 4;
        }
    | DOT3
        {
            $$ = 6;
        }
    | DOT3RGBA
        {
            $$ = 7;
        }
    | LERP '(' COMBINER_SOURCE ')'
        {
            $$ = 0x80 + $3;
        }
    ;

subprogram_list
    : %empty
        {
            $$ = new ParserProgram();
        }
    | subprogram_list SUBPROGRAM STRING '{'
        {
            context.skipSubProgram = context.SkipsSubProgram(*$3);
        }
      subprogram_body '}'
        {
            $$ = $1;
            if ($6 != nullptr)
                $$->subPrograms.emplace_back($6);
            context.skipSubProgram = false;
            delete $3;
        }
    | subprogram_list SUBPROGRAM '{' subprogram_body '}'
        {
            $$ = $1;
            if ($4 != nullptr)
                $$->subPrograms.emplace_back($4);
            context.skipSubProgram = false;
        }
    ;

subprogram_body
    : %empty
        {
            $$ = context.skipSubProgram ? nullptr : new ParserSubProgram();
        }
    | subprogram_body STRING
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->source = *$2;
            delete $2;
        }
    | subprogram_body BIND STRING CHANNEL
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->channels.Bind(GetShaderChannelFromName($3->c_str()), VertexComponent($4));
            delete $3;
        }
    | subprogram_body FLOAT NUMBER BRACKET_NAME
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->AddValue(*$4, SaturatingInt($3), 1);
            delete $4;
        }
    | subprogram_body VECTOR NUMBER BRACKET_NAME
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->AddValue(*$4, SaturatingInt($3), 4);
            delete $4;
        }
    | subprogram_body MATRIX NUMBER BRACKET_NAME
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->AddMatrix(*$4, SaturatingInt($3), 4);
            delete $4;
        }
    | subprogram_body MATRIX NUMBER BRACKET_NAME NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->AddMatrix(*$4, SaturatingInt($3), SaturatingInt($5));
            delete $4;
        }
    | subprogram_body SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIM
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->textures.push_back(ParserSubProgram::TextureParameter{*$4, SaturatingInt($3), $5});
            delete $4;
        }
    | subprogram_body SETTEXTURE BRACKET_NAME TEXTURE_DIM
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->textures.push_back(ParserSubProgram::TextureParameter{*$3, int($$->textures.size()), $4});
            delete $3;
        }
    | subprogram_body KEYWORDS '{' keyword_list '}'
        {
            $$ = $1;
            if ($$ != nullptr)
            {
                // ShaderKeyword::Create answers 64 once the table is full; such
                // a keyword names no bit and sets nothing.
                $$->keywords.Reset();
                for (const std::string& keyword : *$4)
                    $$->keywords.Enable(ShaderKeyword::Create(keyword.c_str()));
            }
            delete $4;
        }
    | subprogram_body CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->constantBuffers.push_back(ParserSubProgram::ConstantBuffer{*$3, {}, {}, SaturatingInt($4)});
            delete $3;
        }
    | subprogram_body BINDCB STRING NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->constantBufferBindings.push_back(ParserSubProgram::ConstantBufferBinding{*$3, SaturatingInt($4)});
            delete $3;
        }
    ;

keyword_list
    : %empty
        {
            $$ = new std::vector<std::string>();
        }
    | keyword_list STRING
        {
            $$ = $1;
            $$->push_back(*$2);
            delete $2;
        }
    ;

%%

namespace Glimmer
{
std::string DescribeToken(int kind, const GLIMMERSTYPE& value)
{
    if (kind == 0)
        return "end";
    if (kind < 256)
        return Format(kind >= 32 && kind < 127 ? "'%c'" : "'\\x%02x'", kind);
    std::string name = yytname[YYTRANSLATE(kind)];
    if (name.size() >= 2 && name.front() == '"')
        name = name.substr(1, name.size() - 2);
    switch (kind)
    {
    case GT_IDENTIFIER:
    case GT_STRING:
    case GT_BRACKET_NAME:
        return name + ":" + *value.text;
    case GT_NUMBER:
        return name + ":" + Format("%g", double(value.number));
    case GT_CULL_MODE:
    case GT_BLEND_FACTOR:
    case GT_BLEND_OP_VALUE:
    case GT_COMPARE_FUNC:
    case GT_COLOR_MASK:
    case GT_CHANNEL:
    case GT_FOG_MODE:
    case GT_COMBINER_SOURCE:
    case GT_TEXTURE_DIM:
    case GT_TEXGEN_MODE:
    case GT_COLOR_MATERIAL_MODE:
        return name + ":" + Format("%d", value.integer);
    default:
        return name;
    }
}

void FreeTokenValue(int kind, GLIMMERSTYPE& value)
{
    if (kind == GT_IDENTIFIER || kind == GT_STRING || kind == GT_BRACKET_NAME)
    {
        delete value.text;
        value.text = nullptr;
    }
}
} // namespace Glimmer
