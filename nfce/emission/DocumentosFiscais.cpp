/*
 * Names the outcomes of a send or query, reads a document's identity out of its access key, and
 * decides what may still be done with a stored document. The checks look only at fields already in
 * memory; the one loading path receives its database work as functions. Key positions are written
 * 1-based in calls to Fatia, but 0-based wherever mid is used directly.
 */
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

QString NomeTipoRetornoFiscal(TTipoRetornoFiscal tipo) {
    switch (tipo) {
    case rfAutorizado: return QStringLiteral("AUTORIZADO");
    case rfRejeitado: return QStringLiteral("REJEITADO");
    case rfDesconhecido: return QStringLiteral("DESCONHECIDO");
    case rfNaoLocalizado: return QStringLiteral("NAO_LOCALIZADO");
    case rfNaoEnviado: return QStringLiteral("NAO_ENVIADO");
    }
    // Reached only by a value outside the enumerators; a new outcome needs its own case, or its
    // name comes out empty.
    return {};
}

namespace {

// Characters [inicio, fim] of the key (1-based) as a number.
int Fatia(const QString& chave, int inicio, int fim) {
    // The longest slice asked for is nine digits, at most 999999999, which fits an int. A slice
    // that starts past the end of the key is empty, fails the conversion and raises.
    bool ok = false;
    const int v = chave.mid(inicio - 1, fim - inicio + 1).toInt(&ok);
    if (!ok)
        throw EConvertError(
            QStringLiteral("'%1' nao e um valor inteiro valido").arg(chave.mid(inicio - 1, fim - inicio + 1)));
    return v;
}

} // namespace

void TDocumentoFiscal::CompletarIdentidadePelaChave(bool completarNumero, bool completarSerie) {
    if (completarNumero)
        Numero = Fatia(Chave, 26, 34);
    if (completarSerie)
        Serie = Fatia(Chave, 23, 25);
    // Fields are filled one after another, so a raise here leaves Numero and Serie already
    // replaced when they were asked for.
    CNF = Fatia(Chave, 36, 43);
    TipoEmissao = Chave.mid(34, 1) == u"9" ? TipoEmissaoOffline : TipoEmissaoNormal;
}

void TDocumentoFiscal::ValidarVinculoComVenda(const QString& venda) const {
    if (IDVenda != venda)
        throw EDocumentoFiscal(QStringLiteral("Documento fiscal pertence a outra venda"));
}

void TDocumentoFiscal::ValidarEstabelecimentoEAmbiente(const QString& cnpjEsperado, int ambienteEsperado) const {
    if (CNPJ != cnpjEsperado || Ambiente != ambienteEsperado)
        throw EDocumentoFiscal(QStringLiteral("Documento pertence a outro estabelecimento ou ambiente"));
}

bool TDocumentoFiscal::PodeReporXMLPreparado() const {
    // Recomposing is allowed only while the document bears no trace of an answer, a protocol or an
    // offline print. The key must already exist, and an offline substitute is excluded by both its
    // emission type and its IDOriginal.
    return Estado == EstadoDocumentoFiscal::Preparado && TipoEmissao == TipoEmissaoNormal && IDOriginal.isEmpty() &&
           !Reconstruir && Chave.size() == 44 && !DadosMontagem.trimmed().isEmpty() &&
           XMLPreparado.trimmed().isEmpty() && XMLAutorizado.trimmed().isEmpty() && Protocolo.trimmed().isEmpty() &&
           !ImpressaoOfflineEm.isValid() && CStat == 0;
}

bool TDocumentoFiscal::PodeReenviarOffline() const {
    // Status 217 alone is not enough: the not-found flag computed on loading and the confirmed
    // print must both hold as well.
    return TipoEmissao == TipoEmissaoOffline && Estado == EstadoDocumentoFiscal::Desconhecido && CStat == 217 &&
           ConsultaNaoLocalizadaConfirmada && ImpressaoOfflineConfirmadaEm.isValid() && !Chave.isEmpty() &&
           !XMLPreparado.isEmpty() && !Reconstruir;
}

EComunicacaoFiscalAdiada::EComunicacaoFiscalAdiada(int segundos, const QString& mensagem)
    : EDocumentoFiscal(mensagem), FSegundos(segundos) {}

QString EComunicacaoFiscalAdiada::MensagemPadrao() {
    return QStringLiteral("Consultas desta chave temporariamente pausadas para evitar consumo indevido. A recuperacao "
                          "sera retomada automaticamente; venda e pagamento preservados.");
}

bool UFComRegraRecuperacaoNFCe(const QString& uf) {
    const QString u = uf.trimmed().toUpper();
    return u == u"MG" || u == u"GO" || u == u"SP" || u == u"SC" || u == u"PR";
}

QString UFDaChaveNFCe(const QString& chave) {
    // Length and digits are checked before the prefix, so "35" followed by anything but 42 more
    // ASCII digits yields no state.
    if (chave.size() != 44)
        return {};
    for (const QChar c : chave)
        if (c < u'0' || c > u'9')
            return {};
    const QStringView codigo = QStringView(chave).left(2);
    if (codigo == u"31")
        return QStringLiteral("MG");
    if (codigo == u"35")
        return QStringLiteral("SP");
    if (codigo == u"41")
        return QStringLiteral("PR");
    if (codigo == u"42")
        return QStringLiteral("SC");
    if (codigo == u"52")
        return QStringLiteral("GO");
    // These are the same five states as in UFComRegraRecuperacaoNFCe; a state added to one list
    // needs adding to the other.
    return {};
}

TDocumentoFiscal CarregarDocumentoFiscalDaVenda(const QString& venda, const QString& idDocumento,
                                                const std::function<int()>& terminalDaVenda,
                                                const std::function<int()>& terminalAtual,
                                                const std::function<TDocumentoFiscal(const QString&)>& carregar) {
    // An empty identifier raises before either terminal function is called, and nothing is loaded
    // until both terminals agree.
    if (idDocumento.isEmpty() || terminalDaVenda() != terminalAtual())
        throw EDocumentoFiscal(QStringLiteral("Documento fiscal fora do contexto da venda"));
    TDocumentoFiscal d = carregar(idDocumento);
    // The owning sale is known only from the loaded record, so this check has to follow the load.
    d.ValidarVinculoComVenda(venda);
    return d;
}

} // namespace Kestro::PDV::Fiscal
