<!--- Greeting
      page --->
<cfset name = "World">
<cfif len(name) GT 0>
  <p class="hi">Hello, #name#!</p>
<cfelse>
  <br>
</cfif>
<style>p { color: red; }</style>
