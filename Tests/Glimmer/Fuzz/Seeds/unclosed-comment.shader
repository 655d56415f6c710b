Shader "x" {
/* open