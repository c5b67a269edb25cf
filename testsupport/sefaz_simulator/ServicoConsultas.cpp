// Service status (NFeStatusServico4), protocol query (NFeConsultaProtocolo4)
// and number voiding (NFeInutilizacao4).
#include "SefazSimuladaInterno.h"

#include <libxml/tree.h>

namespace Kestro::Teste::Simulador {

namespace {

// 2026-11-01T00:00:00-03:00, São Paulo's midnight.
constexpr qint64 kFimInutilizacaoNFCeSP = 1793502000000LL;
// The authority's general code 999 carries this text, because the code alone doesn't tell the
// reason.
const char* const kInutilizacaoNFCeSPEncerrada =
    "Rejeição: Inutilização de numeração de NFC-e não se aplica em SP desde 01/11/2026";

} // namespace

// The answer reads no stored documents and changes nothing. The authoriser is picked for model 65,
// a fixed choice here.
QByteArray TSefazSimulada::StatusServico(TContexto& c) {
    const int cUF = CUFOu(Texto(c.Msg, "cUF"));
    const TAutorizador a = AutorizadorDe(cUF, 65, FConfig.Ambiente);
    int cStat = 107;
    QString motivo;
    if (!c.SchemaOk) cStat = 215;
    else if (c.Forcado()) {
        cStat = c.Forcado();
        motivo = c.MotivoForcado();
    }
    // A programmed code without a text of its own falls back to the standard reason for that code.
    if (motivo.isEmpty()) motivo = Motivo(cStat);
    return "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           Cabecalho(FConfig.Ambiente, a, cStat, motivo) + Campo("cUF", QString::number(cUF)) +
           Campo("dhRecbto", DataHoraAutorizador(a, c.Agora)) + Campo("tMed", QStringLiteral("1")) + "</retConsStatServ>";
}

QByteArray TSefazSimulada::Consulta(TContexto& c) {
    const QString pedida = Texto(c.Msg, "chNFe");
    // The answer needs a key field even when the request has no valid key, so 44 zeros stand in
    // for it. The lookup below still uses the text as requested.
    const QString chave = ChaveValida(pedida) ? pedida : QString(44, u'0');
    const int cUF = CUFOu(chave.left(2));
    const TAutorizador a = AutorizadorDe(cUF, ModeloDaChave(chave), FConfig.Ambiente);
    // 217 remains when no branch below applies, that is, when the key isn't stored.
    int cStat = 217;
    QString motivo;
    QByteArray resto;
    auto it = FEstado.Notas.find(pedida);
    if (!c.SchemaOk) {
        cStat = 215;
    } else if (c.Forcado()) {
        cStat = c.Forcado();
        motivo = c.MotivoForcado();
    } else if (it != FEstado.Notas.end()) {
        const TNota& n = it->second;
        cStat = CStatConsulta(n);
        resto = n.ProtNFe;
        // The stored event documents follow the protocol in the order of registration, each with
        // its own answer inside.
        for (const auto& e : n.Eventos) resto += e.Proc;
    }
    if (motivo.isEmpty()) motivo = Motivo(cStat);
    return "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           Cabecalho(FConfig.Ambiente, a, cStat, motivo) + Campo("cUF", QString::number(cUF)) +
           Campo("dhRecbto", DataHoraAutorizador(a, c.Agora)) + Campo("chNFe", chave) + resto + "</retConsSitNFe>";
}

// Facts about earlier voidings and used numbers are gathered first, without side effects; one
// chain then picks the code. Only its last branch records the new range.
QByteArray TSefazSimulada::Inutilizacao(TContexto& c) {
    xmlNode* inf = Filho(c.Msg, "infInut");
    TInutilizacao pedido;
    pedido.CUF = CUFOu(Texto(inf, "cUF"));
    pedido.TpAmb = FConfig.Ambiente;
    pedido.Ano = Texto(inf, "ano");
    pedido.Cnpj = Texto(inf, "CNPJ");
    pedido.Modelo = Texto(inf, "mod").toInt();
    pedido.Serie = Texto(inf, "serie").toInt();
    pedido.Inicio = Texto(inf, "nNFIni").toInt();
    pedido.Fim = Texto(inf, "nNFFin").toInt();
    const TAutorizador a = AutorizadorDe(pedido.CUF, pedido.Modelo == 55 ? 55 : 65, FConfig.Ambiente);
    QString dh = DataHoraAutorizador(a, c.Agora), nProt, motivo;
    int cStat = 102;
    // Bounds are inclusive: 10 to 20 overlaps 20 to 30, since 10 <= 30 and 20 <= 20, while 10 to
    // 19 doesn't. Year and state are left out, so the same numbers requested for another year
    // count as an overlap.
    auto sobrepoe = [&](const TInutilizacao& i) {
        return i.Cnpj == pedido.Cnpj && i.Modelo == pedido.Modelo && i.Serie == pedido.Serie &&
               i.Inicio <= pedido.Fim && pedido.Inicio <= i.Fim;
    };
    // This points into the stored list, so it must not be used after an append. The branch that
    // reads it doesn't append.
    const TInutilizacao* mesma = nullptr;
    bool sobreposta = false;
    for (const auto& i : FEstado.Inutilizacoes) {
        if (i.CUF == pedido.CUF && i.Ano == pedido.Ano && i.Cnpj == pedido.Cnpj && i.Modelo == pedido.Modelo &&
            i.Serie == pedido.Serie && i.Inicio == pedido.Inicio && i.Fim == pedido.Fim)
            mesma = &i;
        sobreposta = sobreposta || sobrepoe(i);
    }
    // Cancelled and denied documents remain in Notas and still count as used numbers. Emission
    // type isn't compared.
    bool usado = false;
    for (const auto& [chave, n] : FEstado.Notas)
        usado = usado || (n.Cnpj == pedido.Cnpj && n.Modelo == pedido.Modelo && n.Serie == pedido.Serie &&
                          pedido.Inicio <= n.Numero && n.Numero <= pedido.Fim);

    // The order matters for a repeated range: it also overlaps itself, so testing sobreposta
    // before mesma would answer 256 instead of 563.
    if (!c.SchemaOk) cStat = 215;
    else if (!FAssinaturas->Valida(c.Msg->doc, "infInut")) cStat = 297;
    else if (c.Forcado()) {
        cStat = c.Forcado();
        motivo = c.MotivoForcado();
    } else if (pedido.CUF == 35 && pedido.Modelo == 65 && c.Agora >= kFimInutilizacaoNFCeSP) {
        // São Paulo takes no voiding of NFC-e numbers from 1 November 2026 on.
        cStat = 999;
        motivo = QString::fromUtf8(kInutilizacaoNFCeSPEncerrada);
    } else if (pedido.Inicio > pedido.Fim)
        cStat = 224;
    else if (mesma) {
        // The same range again: the earlier voiding's protocol and time.
        cStat = 563;
        nProt = mesma->NProt;
        dh = mesma->DhRecbto;
    } else if (sobreposta) cStat = 256;
    else if (usado) cStat = 241;
    else {
        nProt = NovoProtocolo(pedido.CUF, c.Agora);
        pedido.NProt = nProt;
        // The time is kept with the protocol so that a repeated request can return both unchanged.
        pedido.DhRecbto = dh;
        FEstado.Inutilizacoes.push_back(pedido);
    }
    if (motivo.isEmpty()) motivo = Motivo(cStat);
    QByteArray corpo = Cabecalho(FConfig.Ambiente, a, cStat, motivo) + Campo("cUF", QString::number(pedido.CUF));
    // The range is echoed only when every field of it is valid.
    const QString campos[] = {pedido.Ano, pedido.Cnpj, Texto(inf, "mod"), Texto(inf, "serie"), Texto(inf, "nNFIni"),
                              Texto(inf, "nNFFin")};
    // Names, patterns and values are matched by index and must keep the same order. The raw texts
    // are tested because toInt would hide a fault: series "007" becomes 7, but its text doesn't
    // fit the pattern.
    const char* nomes[] = {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"};
    const char* padroes[] = {"[0-9]{2}", "[0-9]{14}", "55|65", "0|[1-9][0-9]{0,2}", "[1-9][0-9]{0,8}", "[1-9][0-9]{0,8}"};
    bool ecoar = true;
    for (int i = 0; i < 6; ++i) ecoar = ecoar && Casa(campos[i], padroes[i]);
    if (ecoar)
        for (int i = 0; i < 6; ++i) corpo += Campo(nomes[i], campos[i]);
    // A protocol number appears for a new voiding and for an exact repeat; other answers omit it.
    corpo += Campo("dhRecbto", dh) + (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt));
    return "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut>" + corpo +
           "</infInut></retInutNFe>";
}

} // namespace Kestro::Teste::Simulador
