<cfoutput>
</cfoutput>
