Shader "Seeds/Directives" {
#LINE 10
// comment
/* outer /* inner */ still */
#warning take care
#error	broken
SubShader {
	Pass { ColorMaterial 
 Emission ZTest Always }
}
/* **
 */ /* /
 */
}
